#pragma once

class TCustomRichView;

// Drops the text, paragraph and list styles that the document does not use and renumbers
// every reference to the rest. A style counts as used when an item of the document, of a
// table cell or of a note refers to it, or a used style does (base, next, default text
// style). Style 0 of each kind stays: new text takes it.
void DeleteUnusedStyles(TCustomRichView& view);
