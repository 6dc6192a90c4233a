// feed_finding_list.h — the diagnosis's findings, one line each: the name the code knows it by
// and its code, the stable word that scripts read (the feed check tool's JSON) and that the user
// guide's table explains. They are listed in the order a user reads them (the address and the
// download, the server's answer, the document), as the guide lists them; a test holds the
// guide's table to this list. The sentences themselves are composed from each download's facts
// where the diagnosis finds them.
#pragma once

#define FEED_FINDING_LIST(X)                          \
    X(downloadFailed, "download_failed")              \
    X(certificateUntrusted, "certificate_untrusted")  \
    X(certificateExpired, "certificate_expired")      \
    X(certificateWrongName, "certificate_wrong_name") \
    X(tlsFailed, "tls_failed")                        \
    X(noResponse, "no_response")                      \
    X(noStatusLine, "no_status_line")                 \
    X(httpStatus, "http_status")                      \
    X(redirect, "redirect")                           \
    X(contentType, "content_type")                    \
    X(contentLength, "content_length")                \
    X(chunked, "chunked")                             \
    X(retryAfter, "retry_after")                      \
    X(longHeader, "long_header")                      \
    X(noHeaderEnd, "no_header_end")                   \
    X(bodyEmpty, "body_empty")                        \
    X(utf16, "utf16")                                 \
    X(zeroByte, "zero_byte")                          \
    X(parseError, "parse_error")                      \
    X(bodyHtml, "body_html")                          \
    X(bodyCutOff, "body_cut_off")                     \
    X(beyondLimits, "beyond_limits")                  \
    X(outOfMemory, "out_of_memory")                   \
    X(textBeforeDocument, "text_before_document")     \
    X(feedLink, "feed_link")                          \
    X(rootElement, "root_element")                    \
    X(encoding, "encoding")                           \
    X(byteOrderMark, "byte_order_mark")               \
    X(notUtf8, "not_utf8")

namespace finding {
#define FEED_FINDING_CODE(name, code) constexpr const char* name = code;
FEED_FINDING_LIST(FEED_FINDING_CODE)
#undef FEED_FINDING_CODE
}
