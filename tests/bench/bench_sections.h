// bench_sections.h — the parts of skimlet-bench; each prints its figure lines and answers
// false when what it measured did not work (a document not stored, a fetch that failed).
#pragma once

bool benchDocumentReading();
bool benchDiagnosis();
bool benchNewItemCheck();
bool benchFetching();
bool benchSecureFetching();
bool benchSideBySide();
bool benchDisplayList();
bool benchPainting();
bool benchWindowThread();
bool benchStartAndStop();
