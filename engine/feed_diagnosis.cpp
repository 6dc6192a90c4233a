// feed_diagnosis.cpp — the findings, in the order a user reads them: the address and the
// download, the server's answer, then the document. Every network byte passes printable().
#include "engine/feed_diagnosis.h"

#include "engine/document_code_page.h"
#include "engine/feed_document_reader.h"
#include "engine/feed_finding_list.h"
#include "engine/location_resolution.h"
#include "engine/relative_link.h"
#include "kit/ascii_case.h"
#include "kit/bounded_format.h"

#include <cstring>

namespace {

// How far the start of a body is searched for signs of a web page.
constexpr size_t htmlSearchBytes = 1024;

// Tries the word at every offset and hands on only the bytes that remain, so no comparison is
// asked to look beyond length. The cost grows with length times the word's length, which is why
// callers pass a bounded piece: the first htmlSearchBytes of a body, or one header value within
// the header bound.
bool containsIgnoringCase(const char* text, size_t length, const char* word) {
    for (size_t i = 0; i < length; ++i)
        if (startsWithIgnoringAsciiCase(text + i, length - i, word))
            return true;
    return false;
}

// Header fields are padded with spaces and tabs only, so line ends do not count here; document
// text and markup go through isWhiteSpace, which takes them too.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A field's value without the blanks around it, cut to maxValueBytes. Of the value's `whole`
// bytes in the answer, the first `kept` lie within the block read; cutLength becomes the whole
// length when less than that is kept, else 0.
std::string fieldValue(const char* value, size_t kept, size_t whole, size_t& cutLength) {
    // Both lengths shrink together, so that kept and whole go on counting from the same first
    // byte.
    while (kept > 0 && isBlank(*value)) {
        ++value;
        --kept;
        --whole;
    }
    // The trailing blanks are looked for at the end of the whole value, not of the kept part, so
    // value must be readable for all of its whole bytes. Trimming before the comparison below
    // keeps padding from looking like a cut: "abc" and two spaces with 4 of the 5 bytes kept gives
    // whole 3, kept 3 and no cut.
    while (whole > 0 && isBlank(value[whole - 1]))
        --whole;
    if (kept > whole)
        kept = whole;
    // The bound counts bytes as sent. The returned string can be up to four times as long, because
    // printable() may write one byte as four characters.
    if (kept > maxValueBytes)
        kept = maxValueBytes;
    // Zero doubles as the mark for "complete". That is unambiguous, since a cut value has at least
    // one byte.
    cutLength = kept < whole ? whole : 0;
    return printable(value, kept);
}

// Digits only; longer than 18 digits is no length any server means.
int64_t parseLength(const std::string& value) {
    // With 18 digits at most, the largest value is 999,999,999,999,999,999, which fits an int64_t,
    // so the loop below needs no overflow check. Every rejection gives -1, and callers test for a
    // negative number to learn that there is none.
    if (value.empty() || value.size() > 18)
        return -1;
    int64_t length = 0;
    for (char c : value) {
        // A sign, an inner blank or an escape written by printable() ends up here, so "+5" and "1
        // 000" are no lengths.
        if (c < '0' || c > '9')
            return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

// "HTTP/" digit "." digit, a blank, three digits, and a blank or the line's end.
void readStatusLine(const char* line, size_t length, size_t whole, ResponseHeader& header) {
    auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    // The length test has to come first: the tests after it read up to line[11]. "HTTP/1.1 200" is
    // exactly 12 bytes and passes without a reason phrase. On a mismatch the header keeps its
    // initial status values.
    if (length < 12 || std::memcmp(line, "HTTP/", 5) != 0 || !digit(5) || line[6] != '.' || !digit(7) ||
        line[8] != ' ' || !digit(9) || !digit(10) || !digit(11))
        return;
    // Stops a fourth digit from being dropped silently: "HTTP/1.1 2000" is refused instead of
    // being read as status 200.
    if (length > 12 && line[12] != ' ')
        return;
    size_t statusCut = 0;
    header.statusLine = fieldValue(line, length, whole, header.cut.statusLine);
    // Nine bytes, the length of "HTTP/1.1 ", are skipped, so this holds the code and its phrase,
    // such as "404 Not Found", while statusLine keeps the version as well.
    header.status = fieldValue(line + 9, length - 9, whole - 9, statusCut);
    // The three digits were checked above, so the result lies between 0 and 999; '4', '0', '4'
    // gives 400 + 0 + 4. addAnswerFindings() takes 0 to mean that no status line was read.
    header.statusCode = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

// Takes one header line into the header. length is what lies within the header bound and whole is
// the line's real length; both are carried through to fieldValue(), which needs the pair to tell a
// cut value from a short one. Fields with other names are passed over.
void readField(const char* line, size_t length, size_t whole, ResponseHeader& header) {
    const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
    // A line without a colon is skipped, and so is one whose colon lies beyond the bound, since
    // its name cannot be known.
    if (!colon)
        return;
    // The name is taken right up to the colon, without trimming, so a blank before the colon keeps
    // it from matching.
    const size_t nameLength = static_cast<size_t>(colon - line);
    const char* value = colon + 1;
    // For "Location: /a", 12 bytes long, the name takes 8 and the colon 1, which leaves 3: the
    // blank and "/a". fieldValue() removes the blank.
    const size_t valueLength = length - nameLength - 1;
    const size_t wholeLength = whole - nameLength - 1;
    auto named = [&](const char* name) { return equalsIgnoringAsciiCase(line, nameLength, name); };
    // The first of a repeated field counts.
    if (named("location") && !header.location) {
        header.location = fieldValue(value, valueLength, wholeLength, header.cut.location);
    } else if (named("content-type") && !header.contentType) {
        header.contentType = fieldValue(value, valueLength, wholeLength, header.cut.contentType);
    } else if (named("content-length") && header.contentLength < 0) {
        size_t cut = 0;
        const std::string digits = fieldValue(value, valueLength, wholeLength, cut);
        // The first digits of a cut number would be a smaller number that looks right, so a cut
        // length counts as none. As contentLength then stays negative, a later Content-Length
        // field can still supply it.
        header.contentLength = cut ? -1 : parseLength(digits);
    } else if (named("retry-after") && !header.retryAfter) {
        size_t cut = 0;
        std::string delay = fieldValue(value, valueLength, wholeLength, cut);
        // A cut delay is dropped for the same reason, and addBusyFinding() then speaks as if no
        // time had been given.
        if (!cut)
            header.retryAfter = std::move(delay);
    } else if (named("transfer-encoding")) {
        // Repeated fields add up here, unlike the others, because the codings may be spread over
        // several Transfer-Encoding lines; once one names "chunked" the flag stays set.
        header.chunked = header.chunked || containsIgnoringCase(value, valueLength, "chunked");
    }
}

// Where the Location leads from the address that answered, as the fetcher resolves it; the
// value as it stands when it leads nowhere.
std::string locationAddress(const ResponseHeader& header, const char* answeredUrl) {
    // header.location is dereferenced unchecked: the caller must have made sure that it is set,
    // and that it was not cut, since half an address would resolve to a wrong one.
    const std::string& location = *header.location;
    // A backslash stands for a byte that printable() wrote as \xNN: the value is not as sent.
    if (location.find('\\') != std::string::npos)
        return location;
    UrlParts base;
    UrlParts target;
    char text[urlTextBufferSize];
    // Each step uses what the one before it filled in, so the order of the conditions matters:
    // base is read only after it split, and target only after the Location resolved. If one step
    // fails, or there is no answered address, the raw value is returned below.
    if (answeredUrl && splitUrl(answeredUrl, base) == SPLIT_OK &&
        resolveLocation(base, location.c_str(), location.size(), target) == SPLIT_OK &&
        formatUrl(text, sizeof text, target) >= 0)
        return printable(text, std::strlen(text));
    return location;
}

// "1 byte", "2 bytes", "0 bytes".
std::string counted(int64_t number, const char* one, const char* many) {
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

// A value in quotes; one that was cut says so, with its whole length, so that its start is
// never taken for all of it.
std::string quoted(const std::string& value, size_t cutLength) {
    // A complete value gets quotes only. A cut one, "abc" of 5000 bytes, becomes "abc..." followed
    // by (cut: the whole value is 5000 bytes long).
    if (cutLength == 0)
        return "\"" + value + "\"";
    return "\"" + value + "...\" (cut: the whole value is " + counted(static_cast<int64_t>(cutLength), "byte", "bytes") +
           " long)";
}

// A sentence with numbers in it; every one is far shorter than the buffer.
C89_FORMAT(1, 2) std::string sentenceOf(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    formatArguments(true, text, sizeof text, format, arguments);
    va_end(arguments);
    // The return type is std::string, so the characters are copied out before the local buffer
    // goes away.
    return text;
}

// The limits the sentences quote are the fetcher's and the reader's own, in a reader's units.
constexpr int32_t bytesInMiB = 1024 * 1024;
// fetchFailure() divides by bytesInMiB in integers. A limit of one and a half MiB would be quoted
// as 1, so such a value has to stop the build.
static_assert(HttpFetcher::responseLimit % bytesInMiB == 0, "the response limit is quoted in whole MiB");
// The lower bound of two seconds is for grammar: the sentence has "seconds" fixed in the plural.
// The deadline's bound of two minutes below does the same for "minutes".
static_assert(HttpFetcher::defaultIdleTimeoutMs % 1000 == 0 && HttpFetcher::defaultIdleTimeoutMs >= 2000,
              "the silence is quoted in whole seconds");
static_assert(HttpFetcher::defaultDeadlineMs % 60000 == 0 && HttpFetcher::defaultDeadlineMs >= 120000,
              "the deadline is quoted in whole minutes");
// Indexed by the number less one: a limit of 5 reads entry 4, "five". The assertion after it keeps
// that index between 0 and 9, so a higher limit needs more words here first.
const char* const redirectsInWords[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
static_assert(HttpFetcher::maxRedirects >= 1 && HttpFetcher::maxRedirects <= 10, "the redirects are quoted in words");
// addParseFindings() prints the limit as thousands, a comma and three digits: 50000 becomes
// "50,000". Below 1000 that would read like "0,999", and from a million on a second comma would be
// needed.
static_assert(maxDocumentNodes >= 1000 && maxDocumentNodes < 1000000, "the node limit is quoted with one comma");

// port is 0 when the address did not split.
std::string fetchFailure(int32_t result, uint16_t port) {
    switch (result) {
    case FETCH_SOCKET_FAILED: return "No network socket could be made.";
    case FETCH_RESOLVE_FAILED: return "The server's name did not resolve to an address.";
    case FETCH_CONNECT_FAILED:
        // Port 0 stands for "not known" and must not be quoted as if it were a port.
        return port ? "No server took the connection on port " + std::to_string(port) + "."
                    : std::string("No server took the connection.");
    case FETCH_SEND_FAILED: return "The request could not be sent.";
    case FETCH_ABORTED: return "The download was stopped.";
    case FETCH_URL_REFUSED:
        return "The address was refused before connecting: it has no \"//\", a user name or a bad port, or a part of "
               "it is too long.";
    case FETCH_RESPONSE_TOO_LARGE:
        return sentenceOf("The answer was larger than the %d MiB Skimlet keeps.",
                          static_cast<int>(HttpFetcher::responseLimit / bytesInMiB));
    case FETCH_TIMED_OUT:
        return sentenceOf("The server, or the name server asked for its address, fell silent for %d seconds.",
                          static_cast<int>(HttpFetcher::defaultIdleTimeoutMs / 1000));
    case FETCH_DEADLINE_PASSED:
        return sentenceOf("The download took longer than the %d minutes Skimlet gives one in all.",
                          static_cast<int>(HttpFetcher::defaultDeadlineMs / 60000));
    case FETCH_UNSUPPORTED_SCHEME:
        return "The address's scheme is not supported: Skimlet reads only http:// and https:// addresses (and "
               "feed: ones).";
    case FETCH_TOO_MANY_REDIRECTS:
        // The word, not the digit, goes into the sentence, so the limit and the table have to
        // change together.
        return sentenceOf("The redirects lead in a circle, or on past the %s that Skimlet follows.",
                          redirectsInWords[HttpFetcher::maxRedirects - 1]);
    case FETCH_REDIRECT_REFUSED:
        return "The server redirects to an address Skimlet does not go to: no http or https address, or from "
               "https to plain http.";
    case FETCH_ENCODED_BODY: return "The server sent the document compressed, which Skimlet did not ask for.";
    case FETCH_BAD_CHUNKS: return "The server's chunked answer cannot be read: a chunk size or line end is broken.";
    }
    // Reached by every result without a case of its own. That includes FETCH_TLS_FAILED and
    // FETCH_CERTIFICATE_REFUSED when the address did not split, because addAddressFindings() then
    // has no host to give to tlsFinding().
    return "The download failed.";
}

// Which check refused the secure connection, as the fetcher kept it.
Finding tlsFinding(TlsFailure why, const char* host) {
    switch (why) {
    case TLS_UNTRUSTED:
        return {finding::certificateUntrusted, "The server's certificate is not trusted: it does not lead to a root "
                                               "certificate Windows trusts, or it is not meant for a web server."};
    case TLS_EXPIRED:
        return {finding::certificateExpired, "The server's certificate has expired or is not valid yet; if the "
                                             "computer's date is right, the site has to renew it."};
    case TLS_WRONG_NAME:
        // The host is quoted so that the user can compare it with the address meant; it goes
        // through printable() like other text from outside.
        return {finding::certificateWrongName, "The server's certificate was issued for another name than \"" +
                                                   printable(host, std::strlen(host)) + "\": the address may be wrong."};
    // Both leave the switch for the general sentence below: either the protocol itself failed, or
    // no particular reason was kept.
    case TLS_PROTOCOL:
    case TLS_NO_FAILURE: break;
    }
    return {finding::tlsFailed, "The secure connection (TLS) to the server failed: it speaks no TLS on its port, or no "
                                "version of it that Windows offers, or it broke the connection off."};
}

// Adds exactly one finding for a fetch that failed and none for one that succeeded. It runs
// whether or not an answer arrived, so a refused redirect is reported here and then again, with
// its target, by addAnswerFindings().
void addAddressFindings(const DiagnosisInput& input, std::vector<Finding>& findings) {
    if (input.fetchResult == FETCH_OK)
        return;
    // The failure belongs to the last address asked, which a redirect may have led to.
    const char* asked = input.answeredUrl ? input.answeredUrl : input.url;
    UrlParts parts;
    // parts holds something usable only when split is true, so its host and port are read below
    // only under that condition. A null address counts as not split.
    const bool split = asked && splitUrl(asked, parts) == SPLIT_OK;
    if (split && (input.fetchResult == FETCH_TLS_FAILED || input.fetchResult == FETCH_CERTIFICATE_REFUSED))
        findings.push_back(tlsFinding(input.tlsFailure, parts.host));
    else
        findings.push_back({finding::downloadFailed, fetchFailure(input.fetchResult, split ? parts.port : 0)});
}

// Judges by the last three letters of the media type, which covers text/xml, application/xml and
// the types ending in +xml alike. In "application/rss+xml; charset=utf-8" the ';' stands at 19,
// and bytes 16 to 18 are "xml".
bool isXmlType(const std::string& contentType) {
    size_t end = contentType.find(';');
    if (end == std::string::npos)
        end = contentType.size();
    while (end > 0 && isBlank(contentType[end - 1]))
        --end;
    // The size test keeps end - 3 from wrapping round for an empty or very short type.
    return end >= 3 && startsWithIgnoringAsciiCase(contentType.c_str() + end - 3, 3, "xml");
}

// Findings from the status line and header fields, in that order. More than one may apply to an
// answer, so after the first test the groups below are independent of each other and do not return
// early.
void addAnswerFindings(const DiagnosisInput& input, const ResponseHeader& header, std::vector<Finding>& findings) {
    if (input.responseSize == 0) {
        // With no bytes at all there is no header to judge; going on would add a missing status
        // line and a missing header end, which say the same thing again.
        findings.push_back({finding::noResponse, "The server closed the connection without sending anything."});
        return;
    }
    // Code 0 is tested before the range, because it would otherwise be reported as a status
    // outside 200 to 299 with an empty text in the quotes.
    if (header.statusCode == 0)
        findings.push_back({finding::noStatusLine, "The answer does not begin with an HTTP status line."});
    else if (header.statusCode < 200 || header.statusCode > 299)
        findings.push_back({finding::httpStatus, "The server answered " + quoted(header.status, header.cut.statusLine) +
                                                     " rather than \"200 OK\"."});
    if (header.statusCode >= 300 && header.statusCode < 400) {
        if (!header.location) {
            findings.push_back({finding::redirect, "The server redirects but names no new address (no Location field)."});
        } else if (header.cut.location) {
            // The start of an address is no address: nothing to give Skimlet.
            findings.push_back({finding::redirect, "The server redirects, but its Location field was cut: it is " +
                                                       counted(static_cast<int64_t>(header.cut.location), "byte", "bytes") +
                                                       " long, beginning \"" + *header.location +
                                                       "...\", so there is no whole address to give Skimlet."});
        } else {
            // A relative Location is relative to the address that answered, which after redirects
            // is not the one the user gave.
            const char* answered = input.answeredUrl ? input.answeredUrl : input.url;
            const std::string address = locationAddress(header, answered);
            // The comparison uses the resolved address, not the raw field: a Location of "/feed"
            // from an https server resolves to https and is no downgrade. answered may be null,
            // hence the length of 0 for it.
            if (startsWithIgnoringAsciiCase(answered, answered ? std::strlen(answered) : 0, "https:") &&
                startsWithIgnoringAsciiCase(address.c_str(), address.size(), "http:"))
                findings.push_back({finding::redirect, "The server redirects from https to the plain http address \"" +
                                                           address + "\", which Skimlet refuses: the feed would come "
                                                                     "unsecured."});
            else
                findings.push_back({finding::redirect, "The server redirects to \"" + address + "\"."});
        }
    }
    // A cut type is judged only when its media type, before any ';', is all there.
    const bool typeKnown =
        header.contentType && (!header.cut.contentType || header.contentType->find(';') != std::string::npos);
    // "text/html; char" is cut but its type is complete, so it is judged; a cut "text/ht" is not.
    // When the feed was stored in spite of its label, the label did no harm and is not mentioned.
    if (typeKnown && !isXmlType(*header.contentType) && input.outcome != FEED_STORED)
        findings.push_back({finding::contentType, "The server labels the answer " +
                                                      quoted(*header.contentType, header.cut.contentType) +
                                                      ", which is no XML type: it is probably not a feed."});
    // A negative contentLength means that no readable length was sent, and then nothing can be
    // compared. With 5000 announced and 3200 bytes after the header, the sentence gives both
    // numbers; equal numbers add nothing.
    if (header.contentLength >= 0 && header.contentLength > header.bodyBytes)
        findings.push_back({finding::contentLength, "The server announced " + counted(header.contentLength, "byte", "bytes") +
                                                        " but sent " + std::to_string(header.bodyBytes) +
                                                        ": the download was cut off."});
    else if (header.contentLength >= 0 && header.contentLength < header.bodyBytes)
        findings.push_back({finding::contentLength, "The server sent " + counted(header.bodyBytes, "byte", "bytes") +
                                                        ", more than the " + std::to_string(header.contentLength) +
                                                        " it announced."});
    if (header.chunked)
        findings.push_back({finding::chunked, "The server sent the answer in chunks (Transfer-Encoding: chunked), which "
                                              "Skimlet joins."});
    if (header.longer)
        findings.push_back({finding::longHeader, "The header block is longer than " + std::to_string(maxHeaderBytes) +
                                                     " bytes; only its start was read."});
    if (!header.ended)
        findings.push_back({finding::noHeaderEnd, "The answer has no blank line after its header block, so Skimlet "
                                                  "finds no document in it."});
}

// A server that is busy, or that limits how often it is asked, says so with 503 or 429, and
// may say when to ask again: in seconds, or at an HTTP date.
void addBusyFinding(const ResponseHeader& header, std::vector<Finding>& findings) {
    // Assigned on both paths that do not return, so it is set wherever it is used below.
    const char* what;
    if (header.statusCode == 503)
        what = "The server is unavailable for now";
    else if (header.statusCode == 429)
        what = "The server has been asked too often and refuses for now";
    else
        return;
    // Holds when there is no Retry-After field, and also when readField() dropped one that was
    // cut. Each wording brings its own leading punctuation, because it is joined directly to what.
    std::string when = "; try again later.";
    // An HTTP date begins with the day's name and is 29 bytes; anything much longer is no date a
    // server means.
    constexpr size_t longestDate = 40;
    if (header.retryAfter) {
        const std::string& delay = *header.retryAfter;
        // Seconds are tried first: "120" gives "in 120 seconds". A date contains letters, so
        // parseLength() returns -1 for it and the date test gets its turn. That test wants a
        // leading letter and no backslash, since a backslash shows that a byte was escaped by
        // printable().
        const int64_t seconds = parseLength(delay);
        if (seconds >= 0)
            when = ": it asks to be tried again in " + counted(seconds, "second", "seconds") + ".";
        else if (!delay.empty() && lowerAscii(delay[0]) >= 'a' && lowerAscii(delay[0]) <= 'z' &&
                 delay.size() <= longestDate && delay.find('\\') == std::string::npos)
            when = ": it asks to be tried again after " + quoted(delay, 0) + ".";
        else
            when = "; its Retry-After field says no time that can be read, so try again later.";
    }
    findings.push_back({finding::retryAfter, what + when});
}

// The name of the first element, after a byte order mark, declarations, comments and a DOCTYPE.
std::string firstElementName(const char* text, size_t length) {
    // text must have a zero byte at text[length], because skipPast() searches with strstr(), which
    // is given no length. The name comes back empty when the text ends, or when something other
    // than markup stands where an element should; the caller then makes no finding about a missing
    // end tag.
    size_t at = startsWithIgnoringAsciiCase(text, length, "\xef\xbb\xbf") ? 3 : 0;
    auto skipPast = [&](const char* end) {
        const char* found = std::strstr(text + at, end);
        // A declaration or comment that is never closed swallows the rest: at becomes length, and
        // the loop ends with an empty name.
        at = found ? static_cast<size_t>(found - text) + std::strlen(end) : length;
    };
    for (;;) {
        while (at < length && isWhiteSpace(text[at]))
            ++at;
        if (at >= length || text[at] != '<')
            return std::string();
        // The comment test has to come before the one for other markup beginning with "<!": a
        // comment may contain '>', and stopping at that would leave the scan in the middle of it.
        if (startsWithIgnoringAsciiCase(text + at, length - at, "<?"))
            skipPast("?>");
        else if (startsWithIgnoringAsciiCase(text + at, length - at, "<!--"))
            skipPast("-->");
        else if (startsWithIgnoringAsciiCase(text + at, length - at, "<!"))
            skipPast(">");
        else
            break;
    }
    // Steps over the '<', so start is the first byte of the name.
    const size_t start = ++at;
    // White space, '>' and '/' all end a name, so "rss" comes out of a tag with attributes and of
    // a self-closing one. The bound keeps broken text without any of them from giving an endless
    // name.
    while (at < length && at - start < maxValueBytes && !isWhiteSpace(text[at]) && text[at] != '>' && text[at] != '/')
        ++at;
    return std::string(text + start, at - start);
}

// The text, less white space at its end, closes the element of that name.
bool endsWithEndTag(const char* text, size_t length, const std::string& name) {
    while (length > 0 && isWhiteSpace(text[length - 1]))
        --length;
    if (length == 0 || text[length - 1] != '>')
        return false;
    // XML allows white space between the name and '>' of an end tag, so the '>' goes first and
    // then any white space before it; what remains should end with the name itself.
    --length;
    while (length > 0 && isWhiteSpace(text[length - 1]))
        --length;
    const std::string endTag = "</" + name;
    // The size test guards the subtraction. Comparing the "</" along with the name keeps an end
    // tag of "xrss" from passing for "rss", and memcmp() respects case, as XML names do.
    return length >= endTag.size() && std::memcmp(text + length - endTag.size(), endTag.data(), endTag.size()) == 0;
}

// Says first how the parse ended. Only a malformed document goes on to the second half, which
// looks at the text for a likely cause and adds at most one: nothing there, a web page, or a
// document that breaks off.
void addParseFindings(const DocumentFacts& document, const char* text, size_t length, std::vector<Finding>& findings) {
    switch (document.parse) {
    case DOCUMENT_PARSED: return; // the reader ran out of memory where this parse did not
    case DOCUMENT_BEYOND_LIMITS:
        findings.push_back({finding::beyondLimits,
                            sentenceOf("The document goes beyond what Skimlet reads safely: nested more than %d "
                                       "levels, an element with more than %d attributes, or more than %d,%03d "
                                       "elements, texts and attributes.",
                                       maxDocumentNesting, maxElementAttributes, maxDocumentNodes / 1000,
                                       maxDocumentNodes % 1000)});
        return;
    case DOCUMENT_OUT_OF_MEMORY:
        findings.push_back({finding::outOfMemory, "The memory to read the document ran out."});
        return;
    case DOCUMENT_MALFORMED: break;
    }
    // TinyXML's texts end with a full stop of their own.
    size_t errorLength = document.errorText.size();
    // The sentence sets the message in quotes and adds its own place and full stop, so the
    // message's last one is left out.
    if (errorLength > 0 && document.errorText[errorLength - 1] == '.')
        --errorLength;
    std::string sentence = "The document is not well-formed XML: TinyXML reports \"" +
                           printable(document.errorText.data(), errorLength) + "\"";
    // A row of 0 means that no place is known; the sentence then ends after the message.
    if (document.errorRow > 0)
        sentence += " at row " + std::to_string(document.errorRow) + ", column " + std::to_string(document.errorColumn);
    findings.push_back({finding::parseError, sentence + "."});

    size_t content = 0;
    while (content < length && isWhiteSpace(text[content]))
        ++content;
    // The smaller of what remains and htmlSearchBytes; content never exceeds length, so the
    // subtraction cannot wrap. A byte-order mark is not skipped here, so the doctype test misses
    // behind one, but "<html" is looked for at every offset and is still found.
    const size_t searched = length - content < htmlSearchBytes ? length - content : htmlSearchBytes;
    const std::string root = firstElementName(text, length);
    // The order of these tests matters: blank text would have no root, and a web page often lacks
    // strict end tags, so it would otherwise be called a feed that was cut off.
    if (content == length)
        findings.push_back({finding::bodyEmpty, length == 0 ? "The document begins with a zero byte, so Skimlet reads it as empty."
                                                            : "The document holds nothing but white space."});
    else if (startsWithIgnoringAsciiCase(text + content, searched, "<!doctype html") ||
             containsIgnoringCase(text + content, searched, "<html"))
        findings.push_back({finding::bodyHtml, "The answer looks like a web page (HTML), not a feed."});
    else if (!root.empty() && !endsWithEndTag(text, length, root))
        findings.push_back({finding::bodyCutOff, "The document ends before its root element <" +
                                                     printable(root.data(), root.size()) + "> is closed: it is cut off."});
}

// For a document that parsed but whose root is no known kind of feed. It explains the root's name
// alone and adds exactly one finding.
void addFormatFinding(const DocumentFacts& document, std::vector<Finding>& findings) {
    const std::string& root = document.rootName;
    const std::string shown = "<" + printable(root.data(), root.size()) + ">";
    // Names are compared with their case, so "RSS" falls through to the last sentence. The Atom
    // test also takes a prefixed root: in "atom:feed", 9 bytes long, the last five are ":feed".
    // The size must exceed 5 so that at least one character of prefix stands before the colon.
    std::string text;
    if (root.empty())
        text = "The document holds no element at all.";
    else if (root == "feed" || (root.size() > 5 && root.compare(root.size() - 5, 5, ":feed") == 0))
        text = "The root element " + shown + " makes it an Atom feed, but not of Atom 1.0: the root does not bind "
               "its name to the namespace http://www.w3.org/2005/Atom (Atom 0.3 has another one), so look for the "
               "site's RSS or Atom 1.0 address.";
    else if (root == "html")
        text = "The root element <html> makes it a web page, probably not the feed's address.";
    else if (root == "rss" || root == "rdf:RDF")
        text = "The root element " + shown + " holds no <channel>.";
    else
        text = "The root element " + shown + " is neither RSS 2.0 (<rss>), RDF (<rdf:RDF>) nor Atom 1.0 (<feed>).";
    findings.push_back({finding::rootElement, text});
}

// Tells the user which of four things happens to the texts: converted with characters lost,
// converted without loss, shown unconverted in spite of a declared encoding, or shown unconverted
// with none declared. Adds one finding in each case.
void addEncodingFinding(const DocumentFacts& document, unsigned codePage, std::vector<Finding>& findings) {
    const std::string page = "the ANSI code page " + std::to_string(codePage);
    const std::string utf8 = document.utf8Mark ? "The document is marked as UTF-8" : "The document declares UTF-8";
    std::string text;
    // The singular needs another verb as well as another noun: "1 character ... has no place ...
    // and shows", but "3 characters ... have no place ... and show". counted() changes only the
    // noun, so the sentence is built here.
    if (document.convertsTexts && document.unshownCharacters > 0)
        text = utf8 + "; " +
               (document.unshownCharacters == 1
                    ? "1 character of its titles and descriptions has no place in " + page + " and shows"
                    : std::to_string(document.unshownCharacters) +
                          " characters of its titles and descriptions have no place in " + page + " and show") +
               " as \"?\".";
    else if (document.convertsTexts)
        text = utf8 + ", and " + page + " shows every character of its titles and descriptions.";
    else if (document.declared && !document.encoding.empty())
        text = "The document declares the encoding \"" + printable(document.encoding.data(), document.encoding.size()) +
               "\"; Skimlet converts only UTF-8 and shows other texts byte for byte.";
    else
        text = "The document declares no encoding; Skimlet shows its texts byte for byte, without conversion.";
    findings.push_back({finding::encoding, text});
}

// How far the start of a document is searched for what the server put before it.
constexpr size_t textBeforeSearchBytes = 16384;
// How much of that text a finding quotes.
constexpr size_t quotedTextBytes = 120;

// A body in UTF-16 holds a zero byte in every other place, which ends what the reader sees: by
// its byte-order mark, or by ASCII characters with zero bytes between them. True when found.
bool addUtf16Finding(const char* body, size_t size, std::vector<Finding>& findings) {
    // Read as unsigned bytes, because where char is signed 0xFF would be negative and never equal
    // the constants below. body and size must cover the zero bytes too, so the caller passes the
    // full body size and not the length up to the first zero.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(body);
    const char* order = nullptr;
    const char* sign = "its byte-order mark";
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        order = "little-endian";
    else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        order = "big-endian";
    else if (size >= 4) {
        // Looks at 32 pairs at most. An odd last byte is left out: 5 bytes give 2 pairs.
        const size_t pairs = (size < 64 ? size : 64) / 2;
        bool little = true;
        bool big = true;
        for (size_t i = 0; i < pairs; ++i) {
            const unsigned char first = bytes[2 * i];
            const unsigned char second = bytes[2 * i + 1];
            // Every pair has to fit, so a single character outside ASCII in this stretch rules the
            // order out. The bytes 3C 00 3F 00 fit little-endian in both pairs. The two orders ask
            // opposite things of the second byte, and there are at least two pairs, so both cannot
            // stay true.
            little = little && first != 0 && first < 0x80 && second == 0;
            big = big && first == 0 && second != 0 && second < 0x80;
        }
        order = little ? "little-endian" : big ? "big-endian" : nullptr;
        sign = "the zero bytes between its characters";
    }
    if (!order)
        return false;
    findings.push_back({finding::utf16, std::string("The document is in UTF-16 (") + order + ", by " + sign +
                                            "), which Skimlet does not read: ask the site for its feed in UTF-8."});
    // Tells addDocumentFindings() that the bytes before the first zero are a fragment of UTF-16
    // and not text worth quoting.
    return true;
}

// A script's warning or error, as text or as HTML, printed before the document: the text before
// the declaration, or before the first markup of a document that has none.
void addTextBeforeFinding(const char* text, size_t length, std::vector<Finding>& findings) {
    // The three bytes of a UTF-8 mark and the white space after it are no message, so neither is
    // counted or quoted.
    size_t content = startsWithUtf8Mark(text) ? 3 : 0;
    while (content < length && isWhiteSpace(text[content]))
        ++content;
    if (content == length)
        return;
    const size_t searched = length - content < textBeforeSearchBytes ? length - content : textBeforeSearchBytes;
    const char* start = text + content;
    // The value searched stands for "no document found", since a match always lies before it.
    size_t before = searched;
    // Needs six bytes: the five of "<?xml" and a white space, which keeps "<?xml-stylesheet" from
    // being taken for the declaration. Because the declaration is looked for first, a warning
    // written in HTML is still recognised as text before it.
    for (size_t i = 0; i + 6 <= searched; ++i)
        if (std::memcmp(start + i, "<?xml", 5) == 0 && isWhiteSpace(start[i + 5])) {
            before = i;
            break;
        }
    if (before == searched) {
        // Without a declaration, text that begins with markup cannot be told from the document
        // itself, so nothing is reported.
        if (start[0] == '<')
            return;
        // Plain text up to the first '<' counts as what came before: for "Warning: x", a line feed
        // and then an rss tag, before is 11.
        const void* markup = std::memchr(start, '<', searched);
        if (markup)
            before = static_cast<size_t>(static_cast<const char*>(markup) - start);
    }
    // The declaration stands at the very start, as it should.
    if (before == 0)
        return;
    // Within the bytes searched, the text before is known whole only if the document follows.
    const bool whole = before < searched;
    const size_t shown = before < quotedTextBytes ? before : quotedTextBytes;
    const std::string quote = printable(start, shown);
    std::string sentence;
    // Three wordings follow. For 40 bytes of plain text and no markup all are quoted, so it
    // "reads"; for 5000 such bytes 120 are quoted, so it "begins". When a document follows, the
    // count of bytes before it is exact and is given too: 300 bytes show 120 of them and an
    // ellipsis.
    if (!whole)
        sentence = "The server sent text, not a document: it " +
                   std::string(shown < length - content ? "begins \"" + quote + "...\"." : "reads \"" + quote + "\".");
    else
        sentence = "The server put text before the document: " +
                   counted(static_cast<int64_t>(before), "byte", "bytes") + ", beginning \"" + quote +
                   (shown < before ? "...\"" : "\"") + ". A script of the site probably printed a warning.";
    findings.push_back({finding::textBeforeDocument, sentence});
}

// How far a web page is searched for the link to its feed: the head, which comes first.
constexpr size_t pageHeadBytes = 65536;

// What one link tag says, with attribute values as they stand in the page. hasHref tells an empty
// href from a missing one: the first is reported to the user as no address to use, the second
// makes the tag no link at all.
struct PageLink {
    std::string rel, type, href;
    bool hasHref = false;
};

// The attributes of the tag whose name ends at `at`, up to its '>'; false for a tag that the
// end of the searched bytes cuts, whose values may be cut too.
bool readTagAttributes(const char* text, size_t length, size_t& at, PageLink& link) {
    // Each turn reads one attribute. A '/' is passed over like white space, so a tag closed with
    // "/>" ends in the same way as one closed with '>'. Every turn moves at forward, because a
    // character that is neither separator nor '>' is either part of a name or the '=' consumed
    // below.
    for (;;) {
        while (at < length && (isWhiteSpace(text[at]) || text[at] == '/'))
            ++at;
        if (at >= length)
            return false;
        if (text[at] == '>') {
            // at is left just behind the tag, from where addFeedLinkFinding() goes on searching.
            ++at;
            return true;
        }
        const size_t nameStart = at;
        while (at < length && !isWhiteSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/')
            ++at;
        std::string name;
        // Attribute names in HTML ignore case; lowering them here lets the plain comparisons below
        // find "REL" and "Href".
        for (size_t i = nameStart; i < at; ++i)
            name += lowerAscii(text[i]);
        while (at < length && isWhiteSpace(text[at]))
            ++at;
        std::string value;
        // An attribute without '=' keeps an empty value, and the next turn starts at whatever
        // followed its name.
        if (at < length && text[at] == '=') {
            ++at;
            while (at < length && isWhiteSpace(text[at]))
                ++at;
            if (at >= length)
                return false;
            const char quote = text[at];
            size_t valueStart = at;
            if (quote == '"' || quote == '\'') {
                // The value runs to the same kind of quote that opened it, so it may hold '>',
                // blanks or the other quote. No closing quote within the searched bytes means that
                // the tag is cut.
                const void* end = std::memchr(text + at + 1, quote, length - at - 1);
                if (!end)
                    return false;
                valueStart = at + 1;
                at = static_cast<size_t>(static_cast<const char*>(end) - text);
                value.assign(text + valueStart, at - valueStart);
                ++at;
            } else {
                // An unquoted value keeps its slashes, as in href=/feed.xml. If it runs to the end
                // of the bytes, it may be cut; the next turn then finds at at length and returns
                // false, so the link is not used.
                while (at < length && !isWhiteSpace(text[at]) && text[at] != '>')
                    ++at;
                value.assign(text + valueStart, at - valueStart);
            }
        }
        // The first of a repeated attribute counts, as in a browser.
        if (name == "rel" && link.rel.empty())
            link.rel = value;
        else if (name == "type" && link.type.empty())
            link.type = value;
        else if (name == "href" && !link.hasHref) {
            link.href = value;
            // Set even for an empty value, so a later href in the same tag does not replace it.
            link.hasHref = true;
        }
    }
}

// rel is a list of words separated by white space, so "alternate home" must match while
// "alternates" must not. A plain search for the letters would take both.
bool hasToken(const std::string& list, const char* token) {
    for (size_t at = 0; at < list.size();) {
        while (at < list.size() && isWhiteSpace(list[at]))
            ++at;
        size_t end = at;
        while (end < list.size() && !isWhiteSpace(list[end]))
            ++end;
        if (equalsIgnoringAsciiCase(list.c_str() + at, end - at, token))
            return true;
        // end lies beyond at unless the list is used up, so the loop always finishes, also with
        // white space at the end of the list.
        at = end;
    }
    return false;
}

// "rss" or "atom" for a link to a feed of that kind, else null.
const char* feedKind(const PageLink& link) {
    if (!link.hasHref || !hasToken(link.rel, "alternate"))
        return nullptr;
    // Parameters are no part of the type: "application/atom+xml; charset=utf-8" is compared as
    // "application/atom+xml". White space on either side is trimmed as well.
    size_t end = link.type.find(';');
    if (end == std::string::npos)
        end = link.type.size();
    while (end > 0 && isWhiteSpace(link.type[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && isWhiteSpace(link.type[start]))
        ++start;
    auto is = [&](const char* type) { return equalsIgnoringAsciiCase(link.type.c_str() + start, end - start, type); };
    // The phrase includes its article because the caller puts it straight after "The page links
    // to". Other types, such as that of a stylesheet or a page in another language, give null.
    return is("application/rss+xml") ? "an RSS feed" : is("application/atom+xml") ? "an Atom feed" : nullptr;
}

// An attribute value as a browser reads its most common reference, "&amp;".
std::string withoutAmpersandEntities(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        // The '&' has just been copied, so the other four characters are skipped: "?a=1&amp;b=2"
        // becomes "?a=1&b=2". The result is not read again, so "&amp;amp;" turns into "&amp;" and
        // no further.
        if (value.compare(i, 5, "&amp;") == 0)
            i += 4;
    }
    return out;
}

// A web page's head that names its feed in <link rel="alternate" type="application/rss+xml"
// href="...">, or the Atom type: the first such link, resolved against the page's address as
// the reader resolves links.
void addFeedLinkFinding(const char* text, size_t length, const char* pageUrl, std::vector<Finding>& findings) {
    const size_t searched = length < pageHeadBytes ? length : pageHeadBytes;
    // Each turn jumps to the next '<' and then either ends the search or moves at beyond it, so no
    // tag is looked at twice.
    for (size_t at = 0; at < searched;) {
        const void* open = std::memchr(text + at, '<', searched - at);
        if (!open)
            return;
        at = static_cast<size_t>(static_cast<const char*>(open) - text);
        const char* tag = text + at;
        const size_t left = searched - at;
        if (startsWithIgnoringAsciiCase(tag, left, "<!--")) {
            const char* end = nullptr;
            // The search starts behind the four characters that open the comment. Links inside a
            // comment are passed over with it, and a comment not closed within the searched bytes
            // ends the search.
            for (size_t i = 4; i + 3 <= left && !end; ++i)
                if (std::memcmp(tag + i, "-->", 3) == 0)
                    end = tag + i;
            if (!end)
                return;
            at = static_cast<size_t>(end - text) + 3;
            continue;
        }
        // Feed links belong to the head, so its end or the start of the body ends the search.
        if (startsWithIgnoringAsciiCase(tag, left, "</head") || startsWithIgnoringAsciiCase(tag, left, "<body"))
            return;
        // The sixth character must separate the name from its attributes, or a longer tag name
        // with the same start would match; the test of left comes before tag[5] is read. A link
        // tag without attributes is passed over too, having no address to give.
        if (!startsWithIgnoringAsciiCase(tag, left, "<link") || left < 6 || !(isWhiteSpace(tag[5]) || tag[5] == '/')) {
            ++at;
            continue;
        }
        // Five characters, '<' and the name, are stepped over, which leaves at where
        // readTagAttributes() expects it.
        at += 5;
        PageLink link;
        if (!readTagAttributes(text, searched, at, link))
            return;
        const char* kind = feedKind(link);
        if (!kind)
            continue;
        // Done before resolving, because the entity belongs to how the page writes the address,
        // not to the address.
        const std::string href = withoutAmpersandEntities(link.href);
        std::string sentence;
        // Such a link is still reported and still ends the search. A very long address is
        // described by its length instead of being quoted.
        if (href.empty() || href.size() > maxValueBytes) {
            sentence = "The page links to " + std::string(kind) + ", but its address is " +
                       (href.empty() ? std::string("empty") : counted(static_cast<int64_t>(href.size()), "byte", "bytes") + " long") +
                       ", which is no address to use.";
        } else {
            // A page from a file has no address of its own, so an empty base is passed. When the
            // result is then no web address, the sentence adds that it is relative to the page's
            // own address.
            const std::string address = resolveLink(pageUrl ? pageUrl : "", href.c_str());
            sentence = "The page links to " + std::string(kind) + " at \"" + printable(address.data(), address.size()) +
                       "\"" + (isWebAddress(address.c_str()) ? "" : ", relative to the page's own address") +
                       ": use that address instead.";
        }
        findings.push_back({finding::feedLink, sentence});
        return;
    }
}

// A byte-order mark decides the encoding when the declaration names none, or another one.
void addMarkFinding(const DocumentFacts& document, std::vector<Finding>& findings) {
    // Nothing to explain without a mark, or when the declaration agrees with it; the name is
    // compared without case, so "UTF-8" and "utf-8" both agree.
    if (!document.utf8Mark || (document.declared && equalsIgnoringAsciiCase(document.encoding.c_str(), "utf-8")))
        return;
    // A declaration that names no encoding is worded like a missing one, so that no empty quotes
    // are shown.
    const std::string declared =
        document.declared && !document.encoding.empty()
            ? "though it declares \"" + printable(document.encoding.data(), document.encoding.size()) + "\""
            : "but declares no encoding";
    findings.push_back({finding::byteOrderMark, "The document begins with a UTF-8 byte-order mark " + declared +
                                                    ": Skimlet reads it as UTF-8, as the mark says."});
}

void addInvalidUtf8Finding(const DocumentFacts& document, std::vector<Finding>& findings) {
    if (document.invalidSequences == 0)
        return;
    // Chooses the verb and the place together: "1 byte sequence is no UTF-8, at row ..." but "3
    // byte sequences are no UTF-8, the first at row ...".
    const bool one = document.invalidSequences == 1;
    findings.push_back({finding::notUtf8, "The document is read as UTF-8, but " +
                                              counted(document.invalidSequences, "byte sequence", "byte sequences") +
                                              (one ? " is" : " are") + " no UTF-8, " + (one ? "at" : "the first at") +
                                              " row " + std::to_string(document.firstInvalidRow) + ", column " +
                                              std::to_string(document.firstInvalidColumn) +
                                              ": it is probably in another encoding, such as ISO-8859-1 or Windows-1252, "
                                              "and should declare it."});
}

// A body that is no feed document: what the server put before it, or the feed a web page names.
void addNotADocumentFindings(const DiagnosisInput& input, size_t length, bool utf16, std::vector<Finding>& findings) {
    // In UTF-16 the start would be mistaken for a message: for the bytes FF FE 3C 00, two bytes
    // stand before the '<' and would be reported as text before the document.
    if (!utf16)
        addTextBeforeFinding(input.body, length, findings);
    addFeedLinkFinding(input.body, length, input.answeredUrl ? input.answeredUrl : input.url, findings);
}

// Judges the body by how reading it ended. The UTF-16 and zero-byte checks come first and apply to
// every outcome, since they explain the failures that follow.
void addDocumentFindings(const DiagnosisInput& input, std::vector<Finding>& findings) {
    // The reader sees the text before the first zero byte.
    const size_t length = strnlen(input.body, input.bodySize);
    const bool utf16 = addUtf16Finding(input.body, input.bodySize, findings);
    // A zero byte at the very start leaves length 0 and is worded by addParseFindings() instead;
    // "after 0 bytes" would help nobody.
    if (length > 0 && length < input.bodySize)
        findings.push_back({finding::zeroByte, "The document holds a zero byte after " +
                                                   counted(static_cast<int64_t>(length), "byte", "bytes") +
                                                   "; Skimlet reads only what comes before it."});
    switch (input.outcome) {
    case FEED_NO_DATA:
        // A null url means that the document came from a file, so the sentence must not speak of
        // an answer.
        findings.push_back({finding::bodyEmpty, input.url ? "There is no document: the answer's body is empty."
                                                          : "There is no document: the file is empty."});
        break;
    case FEED_PARSE_ERROR:
        // The facts may be missing; what the body alone shows is still reported below.
        if (input.document) {
            addParseFindings(*input.document, input.body, length, findings);
            addInvalidUtf8Finding(*input.document, findings);
        }
        addNotADocumentFindings(input, length, utf16, findings);
        break;
    case FEED_INVALID_FORMAT:
        if (input.document)
            addFormatFinding(*input.document, findings);
        addNotADocumentFindings(input, length, utf16, findings);
        break;
    case FEED_STORED:
        // The feed was read, so these findings describe how its characters were treated and not
        // why it failed.
        if (input.document) {
            addMarkFinding(*input.document, findings);
            addEncodingFinding(*input.document, input.codePage, findings);
            addInvalidUtf8Finding(*input.document, findings);
        }
        break;
    case FEED_DOWNLOAD_FAILED: break;
    case FEED_HTTP_STATUS: break;
    }
}

} // namespace

// Splits an answer into header and body and reads the header's fields. Two lengths are kept apart
// throughout: the header block as sent, and the part of it within maxHeaderBytes. Values are taken
// from the second and measured against the first.
ResponseHeader readResponseHeader(const char* response, size_t size) {
    ResponseHeader header;
    // The header is looked for only before the first zero byte; a zero byte in the body does not
    // matter, because the blank line comes earlier.
    const size_t text = strnlen(response, size);
    const char* blankLine = nullptr;
    for (size_t i = 0; i + 4 <= text && !blankLine; ++i)
        if (std::memcmp(response + i, "\r\n\r\n", 4) == 0)
            blankLine = response + i;
    header.ended = blankLine != nullptr;
    // Without a blank line, all the text up to a zero byte is treated as header, so its status and
    // fields can still be reported.
    const size_t wholeBlock = blankLine ? static_cast<size_t>(blankLine - response) : text;
    // Counted from size and not from text, so that zero bytes in the body count as received. With
    // 1000 bytes and the blank line at 200, the body is 1000 - 200 - 4 = 796.
    if (blankLine)
        header.bodyBytes = static_cast<int64_t>(size - wholeBlock - 4);
    size_t blockLength = wholeBlock;
    if (blockLength > maxHeaderBytes) {
        header.longer = true;
        blockLength = maxHeaderBytes;
    }
    // Lines that begin within the bound are read; the one the bound cuts is measured to its
    // end, so that its value is known to be cut and how long it is.
    size_t at = 0;
    for (bool first = true; at < blockLength; first = false) {
        const char* line = response + at;
        // Searches to the end of the whole block, beyond the bound if need be. The last line has
        // no line feed inside the block, so a null result means that the line runs to the block's
        // end.
        const char* end = static_cast<const char*>(std::memchr(line, '\n', wholeBlock - at));
        size_t whole = end ? static_cast<size_t>(end - line) : wholeBlock - at;
        // The extra one is the line feed. After the last line at passes the end of the block,
        // which the loop's condition catches before anything is read.
        at += whole + 1;
        // The carriage return is optional, so lines ending in a bare line feed are read as well.
        if (whole > 0 && line[whole - 1] == '\r')
            --whole;
        // With a bound of 100, a line that begins at 90 and is 50 bytes long has 10 bytes within
        // it: lineLength is 10, whole stays 50, and fieldValue() can tell that the value was cut.
        const size_t inBound = blockLength - static_cast<size_t>(line - response);
        const size_t lineLength = whole < inBound ? whole : inBound;
        // The first line is given to readStatusLine() only, so a header field standing there is
        // not read as one.
        if (first)
            readStatusLine(line, lineLength, whole, header);
        else
            readField(line, lineLength, whole, header);
    }
    return header;
}

Diagnosis diagnoseFeed(const DiagnosisInput& input) {
    Diagnosis diagnosis;
    // These failures come after an answer, which the response holds.
    const int32_t result = input.fetchResult;
    // Needs an address, so a document from a file never gets findings about an answer. An
    // unsupported scheme counts only when bytes were received: then a redirect led to it, while a
    // first address with such a scheme was never asked.
    diagnosis.downloaded = input.url && (result == FETCH_OK || result == FETCH_TOO_MANY_REDIRECTS ||
                                         result == FETCH_REDIRECT_REFUSED || result == FETCH_ENCODED_BODY ||
                                         result == FETCH_BAD_CHUNKS || (result == FETCH_UNSUPPORTED_SCHEME && input.responseSize > 0));
    if (diagnosis.downloaded)
        diagnosis.header = readResponseHeader(input.response, input.responseSize);
    // Called for each input, as a failure without any answer is explained here alone. The order of
    // these calls is the order in which the findings are listed.
    addAddressFindings(input, diagnosis.findings);
    if (diagnosis.downloaded) {
        addAnswerFindings(input, diagnosis.header, diagnosis.findings);
        addBusyFinding(diagnosis.header, diagnosis.findings);
    }
    // Independent of downloaded, so a document from a file is judged too. After a failed fetch the
    // body is not looked at.
    if (input.fetchResult == FETCH_OK)
        addDocumentFindings(input, diagnosis.findings);
    return diagnosis;
}

std::string printable(const char* text, size_t length) {
    // Writes text so that it can be shown on one line in plain ASCII. The backslash is escaped as
    // well, to "\x5c", so a backslash in the result always begins an escape; locationAddress() and
    // addBusyFinding() rely on that to notice values that are not as sent.
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Enough when nothing needs escaping; the string grows by itself otherwise.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // The conversion matters for bytes from 0x80 on: as a negative char they would give a
        // wrong index into hex. 0xE9 has the halves 14 and 9 and is written "\xe9".
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
