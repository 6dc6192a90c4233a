// xml_guard.h — measures what TinyXML would build from a body, without parsing it: how deep it
// would recurse, how many attributes it would give one element, how many nodes its tree would hold.
#pragma once

struct XmlLimits {
    int maxDepth;      // element levels
    int maxAttributes; // attributes of any one element
    int maxNodes;      // nodes of the whole tree, attributes included
};

// True when TinyXML would stay within every limit for this body. False also for a body that
// TinyXML would read beyond its terminating zero.
bool xmlWithinLimits(const char* body, const XmlLimits& limits);
