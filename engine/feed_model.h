// feed_model.h — the feeds the plugin knows: what the user configured for each feed and
// what its last update downloaded. Plain data; no knowledge of network, format or window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An owned 8-bit text in the ANSI code page. Reading it never gives a null pointer, and the
// pointer stays valid until the text is assigned again or its owner is destroyed: the display
// list keeps such pointers without copying.
class FeedText {
public:
    const char* get() const { return value.c_str(); }
    void set(const char* text) { value.assign(text ? text : ""); }
    void set(std::string&& text) { value = std::move(text); }
    bool empty() const { return value.empty(); }
    void swap(FeedText& other) noexcept { value.swap(other.value); }
    // The characters, leaving this text empty.
    std::string release() noexcept {
        std::string out;
        out.swap(value);
        return out;
    }

private:
    std::string value;
};

struct FeedItem {
    FeedText title;
    FeedText link; // the item's identity when new items are detected
    FeedText description;
};

class Feed {
public:
    Feed(const char* caption, const char* url, bool enabled);
    // A copy holds copies of the other feed's items only; its texts are empty. The update
    // worker keeps one as the snapshot of a feed's items before the feed is updated.
    Feed(const Feed& other);
    Feed& operator=(const Feed&) = delete;

    void clearItems();
    void addItem(std::unique_ptr<FeedItem> item);
    // Appends the other feed's items, which it no longer holds; nothing changes when memory runs
    // out, and nothing is allocated when this feed has no items.
    void moveItemsFrom(Feed& other);
    // Takes the other feed's title, link, description, links' code page and items (appended), all
    // or nothing; the other feed gets this feed's earlier texts.
    void takeDocumentFrom(Feed& other);
    int32_t itemCount() const { return static_cast<int32_t>(items.size()); }
    const FeedItem& itemAt(int32_t position) const { return *items[static_cast<size_t>(position)]; }
    FeedItem& itemAt(int32_t position) { return *items[static_cast<size_t>(position)]; }
    // The first item whose link equals the key byte for byte, or null.
    const FeedItem* findItemByLink(const char* key) const;

    const char* caption() const { return captionText.get(); }
    const char* url() const { return urlText.get(); }
    const char* title() const { return titleText.get(); }
    const char* link() const { return linkText.get(); }
    const char* description() const { return descriptionText.get(); }

    void setCaption(const char* text) { captionText.set(text); }
    void setUrl(const char* text) { urlText.set(text); }
    void setTitle(const char* text) { titleText.set(text); }
    void setLink(const char* text) { linkText.set(text); }
    void setDescription(const char* text) { descriptionText.set(text); }
    // The title becomes the caption followed directly by the status text; earlier status
    // texts do not accumulate.
    void setErrorTitle(const char* statusText);

    bool enabled;
    int32_t maxItems = 0; // assigned by the creator right after construction
    // The code page of the feed's link and its items' links, which keep the document's bytes;
    // the document reader sets it with them. UTF-8 (65001) until a document says otherwise.
    uint32_t linkCodePage = 65001;
    // When the worker last stored a document for this feed: UTC in FILETIME units, 0 for never
    // since the settings were read.
    uint64_t lastStoredTime = 0;

private:
    FeedText captionText;
    FeedText urlText;
    FeedText titleText;
    FeedText linkText;
    FeedText descriptionText;
    std::vector<std::unique_ptr<FeedItem>> items;
};

// The configured feeds in configuration order; owns them.
class FeedList {
public:
    void append(std::unique_ptr<Feed> feed) { feeds.push_back(std::move(feed)); }
    int32_t count() const { return static_cast<int32_t>(feeds.size()); }
    Feed& at(int32_t position) const { return *feeds[static_cast<size_t>(position)]; }
    void clear();

private:
    std::vector<std::unique_ptr<Feed>> feeds;
};
