// feed_model.cpp — operations of the feed records.
#include "engine/feed_model.h"

#include <cstring>
#include <utility>

Feed::Feed(const char* caption, const char* url, bool isEnabled) : enabled(isEnabled) {
    captionText.set(caption);
    urlText.set(url);
}

Feed::Feed(const Feed& other) : enabled(false) {
    items.reserve(other.items.size());
    for (const auto& item : other.items)
        items.push_back(std::make_unique<FeedItem>(*item));
}

void Feed::clearItems() {
    items.clear();
}

void Feed::addItem(std::unique_ptr<FeedItem> item) {
    items.push_back(std::move(item));
}

void Feed::moveItemsFrom(Feed& other) {
    if (items.empty()) {
        items.swap(other.items);
        return;
    }
    items.reserve(items.size() + other.items.size());
    for (auto& item : other.items)
        items.push_back(std::move(item));
    other.items.clear();
}

void Feed::takeDocumentFrom(Feed& other) {
    moveItemsFrom(other); // the only step that may allocate, so it goes first
    titleText.swap(other.titleText);
    linkText.swap(other.linkText);
    descriptionText.swap(other.descriptionText);
    std::swap(linkCodePage, other.linkCodePage);
}

const FeedItem* Feed::findItemByLink(const char* key) const {
    for (const auto& item : items) {
        if (std::strcmp(item->link.get(), key ? key : "") == 0)
            return item.get();
    }
    return nullptr;
}

void Feed::setErrorTitle(const char* statusText) {
    std::string title = captionText.get();
    title += statusText ? statusText : "";
    titleText.set(title.c_str());
}

void FeedList::clear() {
    // In list order, as the feeds were configured.
    for (auto& feed : feeds)
        feed.reset();
    feeds.clear();
}
