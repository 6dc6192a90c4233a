// xml_guard_fuzzer.cpp — the nesting guard against TinyXML itself. A body the guard passes is
// parsed, and the tree TinyXML built must be within every bound: as deep, as many attributes on
// one element, as many nodes. Lowering the bound the tree reaches by one must make the guard
// refuse the body. Guard and parser read an exact-size copy, so reading past its end is caught.
#include "engine/feed_document_reader.h"
#include "engine/xml_guard.h"
#include "fuzz_require.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct TreeSize {
    int depth = 0;      // element levels
    int attributes = 0; // of the element that has most
    int nodes = 0;      // below the document, attributes included
};

// Walked without recursion, so that a tree the guard should not have passed is still measured.
TreeSize measure(const TiXmlDocument& document) {
    TreeSize size;
    std::vector<std::pair<const TiXmlNode*, int>> pending;
    for (const TiXmlNode* child = document.FirstChild(); child; child = child->NextSibling())
        pending.emplace_back(child, 0);
    while (!pending.empty()) {
        const auto [node, elementsAbove] = pending.back();
        pending.pop_back();
        ++size.nodes;
        int levels = elementsAbove;
        if (const TiXmlElement* element = node->ToElement()) {
            levels = elementsAbove + 1;
            int attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++attributes;
            size.nodes += attributes;
            if (attributes > size.attributes)
                size.attributes = attributes;
            if (levels > size.depth)
                size.depth = levels;
        }
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            pending.emplace_back(child, levels);
    }
    return size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> body(new char[size + 1]);
    std::memcpy(body.get(), data, size);
    body[size] = '\0';

    const XmlLimits limits = {maxDocumentNesting, maxElementAttributes, maxDocumentNodes};
    if (!xmlWithinLimits(body.get(), limits))
        return 0;
    TiXmlDocument document;
    document.Parse(body.get(), nullptr, TIXML_DEFAULT_ENCODING);
    const TreeSize tree = measure(document);
    require(tree.depth <= limits.maxDepth, "TinyXML nested deeper than the guard allows");
    require(tree.attributes <= limits.maxAttributes, "TinyXML gave an element more attributes than allowed");
    require(tree.nodes <= limits.maxNodes, "TinyXML built more nodes than allowed");

    if (tree.depth > 0) {
        XmlLimits shallower = limits;
        shallower.maxDepth = tree.depth - 1;
        require(!xmlWithinLimits(body.get(), shallower), "a body nested one level beyond the bound passes");
    }
    if (tree.attributes > 0) {
        XmlLimits fewerAttributes = limits;
        fewerAttributes.maxAttributes = tree.attributes - 1;
        require(!xmlWithinLimits(body.get(), fewerAttributes), "an element of one attribute too many passes");
    }
    if (tree.nodes > 0) {
        XmlLimits fewerNodes = limits;
        fewerNodes.maxNodes = tree.nodes - 1;
        require(!xmlWithinLimits(body.get(), fewerNodes), "a tree of one node too many passes");
    }
    return 0;
}
