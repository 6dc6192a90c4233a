// feed_model.cpp — operations of the feed records.
#include "engine/feed_model.h"

#include <cstring>
#include <utility>

Feed::Feed(const char* caption, const char* url, bool isEnabled) : enabled(isEnabled) {
    captionText.set(caption);
    urlText.set(url);
}

void Feed::clearItems() {
    items.clear();
}

void Feed::addItem(std::unique_ptr<FeedItem> item) {
    items.push_back(std::move(item));
}

void Feed::takeDocumentFrom(Feed& other) {
    items.swap(other.items);
    titleText.swap(other.titleText);
    linkText.swap(other.linkText);
    descriptionText.swap(other.descriptionText);
    std::swap(linkCodePage, other.linkCodePage);
    // A status left behind would make the next setCaption replace the new document's title with
    // the caption and an old error.
    statusText.release();
    other.statusText.release();
    composeHeader();
    other.composeHeader();
}

const FeedItem* Feed::findItemByLink(const char* key) const {
    for (const auto& item : items) {
        // A null key counts as empty text, so it finds the first item without a link.
        if (std::strcmp(item->link.get(), key ? key : "") == 0)
            return item.get();
    }
    return nullptr;
}

void Feed::setCaption(const char* text) {
    captionText.set(text);
    // A kept status means the title contains the old caption and must be rebuilt; otherwise only a
    // running update's header can need recomposing.
    if (!statusText.empty())
        setErrorTitle(statusText.get());
    else
        composeHeader();
}

void Feed::setTitle(const char* text) {
    titleText.set(text);
    statusText.release();
    composeHeader();
}

void Feed::setErrorTitle(const char* status) {
    std::string title = captionText.get();
    title += status ? status : "";
    titleText.set(std::move(title));
    // Copied only now: status may be this feed's own statusText.
    std::string kept = status ? status : "";
    statusText.set(std::move(kept));
    composeHeader();
}

void Feed::beginUpdate() {
    updating = true;
    composeHeader();
}

void Feed::endUpdate() {
    updating = false;
    hasBeenUpdated = true;
    // Pointers that header() returned during the update end here.
    updatingText.release();
}

const char* Feed::header() const {
    if (updating)
        return updatingText.get();
    return titleText.empty() ? captionText.get() : titleText.get();
}

void Feed::composeHeader() {
    // Outside an update header() reads the title or caption directly, so there is nothing to
    // store.
    if (!updating)
        return;
    // With no title and the caption "News", the header becomes "News...".
    std::string text = titleText.empty() ? captionText.get() : titleText.get();
    text += updatingMark;
    updatingText.set(std::move(text));
}

void FeedList::clear() {
    // In list order, as the feeds were configured.
    for (auto& feed : feeds)
        feed.reset();
    // Only null pointers remain by now; the vector's own clear promises no order of destruction.
    feeds.clear();
}
