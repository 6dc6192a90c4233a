// feed_model.h — the feeds the plugin knows: what the user configured for each feed and
// what its last update downloaded. Plain data; no knowledge of network, format or window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An owned 8-bit text in the ANSI code page. Reading it never gives a null pointer, and the
// pointer stays valid until the text is assigned, swapped or released, or its owner is destroyed:
// the display list keeps such pointers without copying, so it is rebuilt under the feed lock
// whenever a feed takes a new document (the worker swaps the parsed texts and items in; nothing
// is copied).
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

// What a header line shows after the title while its feed updates: three full stops rather than
// the ellipsis character, which exists only in some ANSI code pages (0x85 in 1252, a lead byte in 932).
constexpr char updatingMark[] = "...";

struct FeedItem {
    FeedText title;
    FeedText link; // the item's identity when new items are detected
    FeedText description;
};

class Feed {
public:
    Feed(const char* caption, const char* url, bool enabled);
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    void clearItems();
    void addItem(std::unique_ptr<FeedItem> item);
    // Takes the other feed's title, link, description, links' code page and items in place of its
    // own, which the other feed gets in exchange; allocates nothing unless one of them is
    // updating. Neither keeps the status of a failed update.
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

    // After a failed update the title follows a new caption at once, the status kept after it.
    void setCaption(const char* text);
    void setUrl(const char* text) { urlText.set(text); }
    void setTitle(const char* text);
    void setLink(const char* text) { linkText.set(text); }
    void setDescription(const char* text) { descriptionText.set(text); }
    // The title becomes the caption followed directly by the status text; earlier status
    // texts do not accumulate. The items stay: they are what the feed last read.
    void setErrorTitle(const char* status);

    // From the start of an update's step for this feed to its end, stored or failed, the header
    // says that the feed is being updated.
    void beginUpdate();
    void endUpdate();
    // Whether an update's step for this feed has ever ended, stored or failed.
    bool updatedOnce() const { return hasBeenUpdated; }
    // The text of the feed's header line: its title, or its caption while it has none, followed
    // by updatingMark while an update's step for it runs.
    const char* header() const;

    bool enabled;
    int32_t maxItems = 0; // assigned by the creator right after construction
    // The code page of the feed's link and its items' links, which keep the document's bytes;
    // the document reader sets it with them. UTF-8 (65001) until a document says otherwise.
    uint32_t linkCodePage = 65001;
    // When the worker last stored a document for this feed: UTC in FILETIME units, 0 for never
    // since the settings were read.
    uint64_t lastStoredTime = 0;
    // Why the last update failed, in short sentences one a line, as the worker diagnosed its
    // download; empty while the last update stored a document or nothing more is known.
    std::string failureReasons;

private:
    void composeHeader();

    FeedText captionText;
    FeedText urlText;
    FeedText titleText;
    FeedText linkText;
    FeedText descriptionText;
    FeedText statusText;   // the status after the caption in the title; empty unless the last update failed
    FeedText updatingText; // the header while updating
    bool updating = false;
    bool hasBeenUpdated = false;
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
