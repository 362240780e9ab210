#pragma once

#include <QTextCursor>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QTextDocument;
class QTextList;
class TCustomRichView;
class TCustomRVData;
class TCustomRVItemInfo;

namespace plat {

// Shows a model in a Qt document, a slice of its top-level items at a time, so that a
// large document can be shown while events are processed. The model must outlive the
// filler and stay unchanged while it works.
class RichViewFiller {
public:
    // Clears the document and gives it the view's colour, margins and document values.
    RichViewFiller(const TCustomRichView& view, QTextDocument& doc);
    ~RichViewFiller();
    RichViewFiller(const RichViewFiller&) = delete;
    RichViewFiller& operator=(const RichViewFiller&) = delete;

    // Converts up to count more top-level items (a table counts as one), stopping early once
    // budgetMs have passed or maxChars characters went in (-1: no limit); false once done.
    // The characters bound what the layout at the end of the step costs, which the time
    // spent inserting does not show.
    bool Fill(int count, int budgetMs = -1, int maxChars = -1);
    bool Done() const;
    int ItemsDone() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The whole model at once.
void RichViewToDocument(const TCustomRichView& view, QTextDocument& doc);

// Rebuilds the view's document from a Qt document. Content the user did not touch comes
// back as it was; a changed format reuses an equal style of the view's sheet or appends
// one; foreign content (pasted HTML, a picture from outside) gets styles the same way.
// With pause, called after each paragraph or table of the top level (where the caller may
// process events): should the document change in a pause, it is read again, with no pauses.
void DocumentToRichView(const QTextDocument& doc, TCustomRichView& view, const std::function<void()>& pause = {});

// The text of a text item as the view shows it; line breaks are never part of it.
QString RichViewItemText(const TCustomRVData& data, const TCustomRVItemInfo& item);

} // namespace plat
