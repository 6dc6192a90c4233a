// feedcheck.cpp — skimlet-feedcheck: shows what the plugin would store for one feed and why a
// feed fails. It downloads and reads exactly as the plugin does, then diagnoses that download.
// Winsock's header must come before windows.h.
#include "engine/feed_fetch.h"
#include "engine/feed_model.h"
#include "tools/ansi_text.h"
#include "engine/document_facts.h"
#include "engine/feed_diagnosis.h"
#include "tools/file_bytes.h"
#include "tools/utf8_console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char usage[] = "usage: skimlet-feedcheck [--json] URL | [--json] --file PATH\n";

// By FeedOutcome.
const char* const outcomeNames[] = {"stored", "parse_error", "invalid_format", "no_data", "download_failed", "http_status"};

// What one run learns about one feed. checkUrl fills it for a download, run sets only outcome and
// statusText for a file, and diagnose adds the rest; both printers then read it without changing
// it.
struct Check {
    FeedOutcome outcome = FEED_NO_DATA;
    bool fetched = false;
    // Keeps this 0 for a file; fetched tells the printers whether there was a download to report.
    int32_t fetchResult = 0;
    std::string statusText; // what the plugin shows after the caption
    std::string answeredUrl; // the address whose answer response holds
    std::vector<std::pair<std::string, int32_t>> asked; // each address asked, printable, and its status
    TlsFailure tlsFailure = TLS_NO_FAILURE;
    std::string response;  // a download's whole response, header block included
    size_t bodyOffset = 0; // where the document begins in response
    size_t bodySize = 0;   // the document's bytes, as downloaded or read from the file
    bool parsed = false;   // the reader saw a document, and document holds its facts
    DocumentFacts document;
    Diagnosis diagnosis;
};

// The fetcher lives only in this function, so everything the diagnosis and the printers need from
// it is copied into the Check before it goes. The feed itself is filled by fetchFeed.
Check checkUrl(Feed& feed, const char* url) {
    HttpFetcher fetcher;
    const FeedFetch fetched = fetchFeed(fetcher, url, feed);
    Check check;
    check.outcome = fetched.outcome;
    check.fetched = true;
    check.fetchResult = fetched.fetchResult;
    check.statusText = fetched.statusText;
    // Hops come in the order they were asked; one whose address does not fit the buffer or cannot
    // be written is left out of the list.
    for (int32_t i = 0; i < fetcher.hopCount(); ++i) {
        char address[urlTextBufferSize];
        if (formatUrl(address, sizeof address, fetcher.hop(i).address) < 0)
            continue;
        // Overwritten on each pass, so after the loop it holds the last hop's address, the one
        // whose answer is in response.
        check.answeredUrl = address;
        check.asked.emplace_back(printable(address, std::strlen(address)), fetcher.hop(i).statusCode);
    }
    check.tlsFailure = fetcher.tlsFailure();
    // Copied by length, so a zero byte inside the response does not cut it short.
    check.response.assign(fetcher.responseData(), static_cast<size_t>(fetcher.responseSize()));
    int32_t bodyLength = 0;
    fetcher.responseBody(&bodyLength);
    // The body is the tail of the response: 1000 bytes with a body of 800 give offset 200. Without
    // a body the offset is the response's size, where c_str() still has its closing zero, so the
    // body reads as an empty text.
    check.bodyOffset = check.response.size() - static_cast<size_t>(bodyLength);
    return check;
}

// body is zero-terminated, as the reader had it.
void diagnose(Check& check, const char* url, const char* body, size_t bodySize) {
    check.bodySize = bodySize;
    // These three outcomes are the ones reached after the reader had a document; for the others
    // document keeps its defaults and the diagnosis gets a null pointer in its place.
    check.parsed =
        check.outcome == FEED_STORED || check.outcome == FEED_PARSE_ERROR || check.outcome == FEED_INVALID_FORMAT;
    // A second reading of the same body, for facts the Feed does not carry. No length is passed,
    // so the closing zero is what ends it.
    if (check.parsed)
        check.document = readDocumentFacts(body);
    // The input only points into check, url and body, so all three must stay alive and unchanged
    // until diagnoseFeed returns.
    DiagnosisInput input;
    input.url = url;
    // Without a recorded hop the address asked stands in; for a file both are null.
    input.answeredUrl = check.answeredUrl.empty() ? url : check.answeredUrl.c_str();
    input.fetchResult = check.fetchResult;
    input.tlsFailure = check.tlsFailure;
    input.response = check.response.c_str();
    input.responseSize = check.response.size();
    input.body = body;
    input.bodySize = bodySize;
    input.outcome = check.outcome;
    input.document = check.parsed ? &check.document : nullptr;
    input.codePage = GetACP();
    check.diagnosis = diagnoseFeed(input);
}

// A stored text for the console: control characters, C1 ones included, written as \xNN.
std::string consoleText(const char* ansiText) {
    const std::string utf8 = ansiToUtf8(ansiText);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Unsigned, because as a signed char every byte beyond ASCII would be negative and count
        // as below 0x20.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9f;
        if (c < 0x20 || c == 0x7f || c1) {
            // For a C1 control the code is its second byte, and the increment steps over that byte
            // so that it is not written again.
            const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : c;
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Quotes a text that is UTF-8 already. Bytes from 0x20 up, other than the quote and the backslash,
// pass unchanged, so the result is only as valid as the text given.
std::string jsonUtf8(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// For texts in the ANSI code page, such as the feed's own. A text that is UTF-8 already goes to
// jsonUtf8 directly, or it would be converted twice.
std::string jsonString(const char* ansiText) {
    return jsonUtf8(ansiToUtf8(ansiText));
}

// An absent value gives null, a present but empty one gives "", so a reader can tell the two
// apart.
std::string jsonOptional(const std::optional<std::string>& text) {
    return text ? jsonUtf8(*text) : "null";
}

// The caller decides whether the number is known, since what marks an unknown one differs: a
// status of 0, a negative length, a row of 0.
std::string jsonNumber(int64_t number, bool known) {
    return known ? std::to_string(number) : "null";
}

// The values above that hold only the start of what the server sent, each with its whole length.
std::string cutValuesJson(const CutLengths& cut) {
    const struct {
        const char* key;
        size_t length;
    } values[] = {{"status_line", cut.statusLine}, {"location", cut.location}, {"content_type", cut.contentType}};
    std::string out = "{";
    for (const auto& value : values) {
        // Length 0 marks a value that was not cut, so an object with no cut values is {}.
        if (value.length == 0)
            continue;
        // Tests what was written rather than the index, because skipped entries would otherwise
        // leave a leading comma: a cut location alone gives {"location": 5000}.
        if (out.size() > 1)
            out += ", ";
        out += "\"" + std::string(value.key) + "\": " + std::to_string(value.length);
    }
    return out + "}";
}

// Stable keys: each is present, null when the check has no such fact.
std::string diagnosisJson(const Check& check) {
    const Diagnosis& diagnosis = check.diagnosis;
    const ResponseHeader& header = diagnosis.header;
    const bool answered = diagnosis.downloaded;
    const DocumentFacts& document = check.document;
    // Narrower than check.parsed: the reader saw a document and the facts' own parse succeeded. A
    // malformed document has check.parsed set but this one false, and reports parse_error instead
    // of the root, encoding and character count.
    const bool parsed = check.parsed && document.parse == DOCUMENT_PARSED;
    std::string out = "{\"status_line\": ";
    out += answered && header.statusCode ? jsonUtf8(header.statusLine) : "null";
    out += ", \"status_code\": " + jsonNumber(header.statusCode, answered && header.statusCode);
    out += ", \"location\": " + (answered ? jsonOptional(header.location) : "null");
    out += ", \"content_type\": " + (answered ? jsonOptional(header.contentType) : "null");
    out += ", \"cut_values\": " + (answered ? cutValuesJson(header.cut) : "null");
    // A length of 0 is a real answer and is printed; only a negative one means the header gave
    // none.
    out += ", \"content_length\": " + jsonNumber(header.contentLength, answered && header.contentLength >= 0);
    out += ", \"chunked\": ";
    out += answered ? (header.chunked ? "true" : "false") : "null";
    out += ", \"body_bytes\": " + jsonNumber(static_cast<int64_t>(check.bodySize), check.fetchResult == FETCH_OK);
    out += ", \"parse_error\": ";
    if (check.parsed && document.parse == DOCUMENT_MALFORMED)
        out += "{\"text\": " + jsonUtf8(printable(document.errorText.data(), document.errorText.size())) +
               ", \"row\": " + jsonNumber(document.errorRow, document.errorRow > 0) +
               ", \"column\": " + jsonNumber(document.errorColumn, document.errorRow > 0) + "}";
    else
        out += "null";
    out += ", \"root_element\": ";
    out += parsed && !document.rootName.empty() ? jsonUtf8(printable(document.rootName.data(), document.rootName.size()))
                                                : "null";
    out += ", \"encoding\": ";
    out += parsed && document.declared && !document.encoding.empty()
               ? jsonUtf8(printable(document.encoding.data(), document.encoding.size()))
               : "null";
    out += ", \"unshown_characters\": " + jsonNumber(document.unshownCharacters, parsed);
    out += ", \"ansi_code_page\": " + std::to_string(GetACP());
    out += ", \"findings\": [";
    for (size_t i = 0; i < diagnosis.findings.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "{\"code\": " + jsonUtf8(diagnosis.findings[i].code) + ", \"text\": " +
               jsonUtf8(diagnosis.findings[i].text) + "}";
    }
    return out + "]}";
}

void printJson(const Feed& feed, const Check& check) {
    std::string out = "{\"outcome\": \"";
    // The outcome is the index, so the names must keep the order of FeedOutcome, and a new outcome
    // needs its name at the same place.
    out += outcomeNames[check.outcome];
    out += "\"";
    if (check.fetched) {
        out += ", \"fetch_result\": " + std::to_string(check.fetchResult) + ", \"addresses\": [";
        for (size_t i = 0; i < check.asked.size(); ++i) {
            out += i > 0 ? ", " : "";
            out += "{\"address\": " + jsonUtf8(check.asked[i].first) +
                   ", \"status_code\": " + jsonNumber(check.asked[i].second, check.asked[i].second != 0) + "}";
        }
        out += "]";
    }
    out += ", \"status\": " + jsonString(check.statusText.c_str());
    out += ", \"diagnosis\": " + diagnosisJson(check);
    out += ", \"title\": " + jsonString(feed.title());
    out += ", \"link\": " + jsonString(feed.link());
    out += ", \"description\": " + jsonString(feed.description());
    out += ", \"items\": [";
    for (int32_t i = 0; i < feed.itemCount(); ++i) {
        const FeedItem& item = feed.itemAt(i);
        if (i > 0)
            out += ", ";
        out += "{\"title\": " + jsonString(item.title.get()) + ", \"link\": " + jsonString(item.link.get()) +
               ", \"description\": " + jsonString(item.description.get()) + "}";
    }
    out += "]}\n";
    // The whole object is built first and written as a single line.
    std::fputs(out.c_str(), stdout);
}

void printText(const Feed& feed, const Check& check) {
    std::printf("outcome:     %s\n", outcomeNames[check.outcome]);
    if (check.fetched)
        std::printf("fetch:       %d\n", static_cast<int>(check.fetchResult));
    // The chain only when a redirect was followed; its texts are printable ASCII already.
    for (size_t i = 0; check.asked.size() > 1 && i < check.asked.size(); ++i)
        std::printf("%s%s (%d)\n", i == 0 ? "asked:       " : "             ", check.asked[i].first.c_str(),
                    static_cast<int>(check.asked[i].second));
    if (check.outcome != FEED_STORED)
        std::printf("status:      \"%s\"\n", ansiToUtf8(check.statusText.c_str()).c_str());
    // The sentences are printable ASCII already.
    const char* label = "diagnosis:   ";
    // Only the first finding carries the label; the later ones get blanks of the same width, so
    // the sentences line up.
    for (const Finding& finding : check.diagnosis.findings) {
        std::printf("%s%s\n", label, finding.text.c_str());
        label = "             ";
    }
    std::printf("title:       %s\n", consoleText(feed.title()).c_str());
    std::printf("link:        %s\n", consoleText(feed.link()).c_str());
    std::printf("description: %s\n", consoleText(feed.description()).c_str());
    std::printf("items:       %d\n", static_cast<int>(feed.itemCount()));
    for (int32_t i = 0; i < feed.itemCount(); ++i) {
        const FeedItem& item = feed.itemAt(i);
        std::printf("\n[%d] %s\n    %s\n", static_cast<int>(i + 1), consoleText(item.title.get()).c_str(),
                    consoleText(item.link.get()).c_str());
        if (*item.description.get())
            std::printf("    %s\n", consoleText(item.description.get()).c_str());
    }
}

// Returns 0 when the feed was stored, 1 for any other outcome or an unreadable file, and 2 for
// wrong arguments. Exactly one of url and path is set once the arguments are read.
int run(int argc, char** argv) {
    bool json = false;
    const char* url = nullptr;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A repeated --json fails this test, and then the one for a leading '-', and so ends at
        // the usage text.
        if (std::strcmp(argv[i], "--json") == 0 && !json) {
            json = true;
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc && !path && !url) {
            // The next argument is the path whatever it looks like, so a file name may begin with
            // '-'. A --file at the end has none and gets the usage text.
            path = argv[++i];
        } else if (argv[i][0] != '-' && !path && !url) {
            url = argv[i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!url && !path) {
        std::fputs(usage, stderr);
        return 2;
    }

    // Exact bytes: no CR before every LF.
    _setmode(_fileno(stdout), _O_BINARY);

    Feed feed("", url ? url : "", true);
    Check check;
    std::string contents;
    if (url) {
        check = checkUrl(feed, url);
        // The body points into check.response, which diagnose reads but does not change, so the
        // pointer stays good throughout the call.
        diagnose(check, url, check.response.c_str() + check.bodyOffset, check.response.size() - check.bodyOffset);
    } else {
        if (readFileBytes(path, contents) != FileRead::read) {
            std::fprintf(stderr, "skimlet-feedcheck: cannot read %s\n", path);
            return 1;
        }
        // Like a download, the document ends at its first zero byte.
        check.outcome = readFeedBody(feed, contents.c_str(), contents.size());
        check.statusText = feedStatusText(check.outcome);
        // The size is the whole file's, including anything after a first zero byte. The null url
        // tells that nothing was asked.
        diagnose(check, nullptr, contents.c_str(), contents.size());
    }

    if (json)
        printJson(feed, check);
    else
        printText(feed, check);
    // The report is printed for a failed feed too; a script can go by the exit code alone.
    return check.outcome == FEED_STORED ? 0 : 1;
}

} // namespace

// A large document's tree can exhaust the address space.
int main(int argc, char** argv) {
    return runInUtf8Console(run, argc, argv, "skimlet-feedcheck: out of memory\n", 1);
}
