// document_code_page.h — the code page of the bytes TinyXML gives for a document's texts. Links
// keep those bytes as the document has them; the browser must be handed their UTF-8 form.
#pragma once

#include <cstdint>

class TiXmlDocument;

// TinyXML's mode after its first top-level declaration: UTF-8 for an empty encoding name or one
// that begins with "utf-8" or "utf8" in any case, the document's own bytes otherwise.
bool encodingMeansUtf8(const char* name);

// The body begins with the UTF-8 byte-order mark EF BB BF.
bool startsWithUtf8Mark(const char* body);

// As TinyXML decides between UTF-8 and the document's own bytes: a UTF-8 byte order mark at the
// body's start, else the first declaration's encoding (none named, or one that begins "utf-8" or
// "utf8" in any letter case: UTF-8), else UTF-8 as XML has it. Another encoding gives the Windows
// code page of its name as browsers read names, or the ANSI code page (0) for a name unknown here.
uint32_t documentCodePage(const TiXmlDocument& document, const char* body);
