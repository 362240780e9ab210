/*
 * Runs each editor feature in a window, saves the result, opens it in a second window and compares
 * the two documents both as text and as drawn. The rows come from roundtrip::Features; Write plays
 * one of them, and the tests then save, reopen and compare against the document still held by the
 * first window. One test covers RVF and XML and adds a preview filled from the same file, while
 * the other exports a named subset to HTML. Files are reused from row to row inside a temporary
 * directory, so a row has to save before it reopens.
 */
#include "tests/support/RichRoundTrip.h"

#include "document/RVFReader.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewXml.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTextDocument>
#include <QTest>

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so the failure
// surfaces later, when the bytes are parsed or compared.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ModelBytes(TRichViewEdit& edit) {
    // The bytes below are taken from edit.Model(), not from the QTextDocument that the other
    // checks compare, so the model is brought up to date first.
    edit.UpdateModel();
    plat::MemoryStream stream;
    EXPECT_TRUE(edit.Model().WriteRvfStream(stream));
    // This constructor copies the given length, so the result outlives the local stream and zero
    // bytes inside it do not cut it short.
    return QByteArray(stream.Bytes().data(), static_cast<qsizetype>(stream.Bytes().size()));
}

// Both sides of a drawing comparison get this same width, so a difference cannot come from lines
// wrapping at different places.
constexpr int kPageWidth = 640;

// What the row asks of its document, as written or as read back.
void Holds(const roundtrip::TFeature& feature, const QTextDocument& doc, const char* where) {
    // The check is optional: a row without one is still covered by the comparisons between
    // documents.
    if (feature.Holds) {
        SCOPED_TRACE(where);
        feature.Holds(roundtrip::ShownDocument(doc));
    }
}

// The feature used in a window shown as a person sees it.
void Write(roundtrip::TSurfaceWindow& written, const roundtrip::TFeature& feature) {
    written.resize(900, 700);
    written.show();
    // A failed ASSERT returns from Write alone, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&written));
    feature.Run(*written.surface);
    EXPECT_TRUE(roundtrip::DialogsAnswered()) << "a dialog the feature uses did not open";
    // Checking before the save catches a feature that had no effect; otherwise two equally
    // unchanged documents would compare equal and pass.
    Holds(feature, *written.surface->RichViewEdit1->document(), "written");
}

} // namespace

// Each feature the editor offers, used as a person uses it, saved and opened again: the
// editor that opens it and a view that only shows it (the log preview) show what was shown
// while writing, and the model read back writes the same file again.
TEST(GuiRichRoundTrip, EveryFeatureComesBackAsItWasShown) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    for (const roundtrip::TFeature& feature : roundtrip::Features(folder)) {
        SCOPED_TRACE(feature.Name);
        // The document format, and its XML form, which Save As offers too.
        for (const char* format : { "rvf", "rvxml" }) {
            SCOPED_TRACE(format);
            // Wrapping one side in std::string compares the characters; two plain char pointers
            // would compare addresses.
            const bool rvf = format == std::string("rvf");
            const QString path = folder + (rvf ? QStringLiteral("/feature.rvf") : QStringLiteral("/feature.xml"));
            roundtrip::TSurfaceWindow written(dir);
            ASSERT_NO_FATAL_FAILURE(Write(written, feature));
            // This is a reference, not a copy, so the written window must stay alive until the
            // last comparison of the row.
            const QTextDocument& shown = *written.surface->RichViewEdit1->document();
            QString error;
            ASSERT_TRUE(written.surface->SaveFile(path, &error, format)) << error.toStdString();
            const QByteArray saved = FileBytes(path);

            roundtrip::TSurfaceWindow reopened(dir);
            ASSERT_TRUE(reopened.surface->OpenFile(path, &error)) << error.toStdString();
            TRichView preview;
            auto model = std::make_unique<TCustomRichView>();
            if (rvf) {
                ASSERT_TRUE(model->ReadRvfFile(path.toStdString()).Success);
            } else {
                // Only the XML branch takes its Style from the reopened editor, and does so before
                // reading. That editor is declared ahead of preview, so it is destroyed after it.
                model->Style = reopened.surface->RichViewEdit1->Model().Style;
                ASSERT_TRUE(ReadRichViewXml(saved, *model, false));
            }
            // Ownership moves to the preview here, so model is null afterwards and must be filled
            // before this call.
            preview.ShowModel(std::move(model));
            preview.FinishLoading();
            for (const auto& [where, doc] :
                { std::pair { "editor", reopened.surface->RichViewEdit1->document() },
                    std::pair { "preview", preview.document() } }) {
                SCOPED_TRACE(where);
                EXPECT_EQ(roundtrip::ShownDocument(*doc).toStdString(),
                    roundtrip::ShownDocument(shown).toStdString());
                // Comparing inside EXPECT_TRUE keeps the drawings themselves out of the failure
                // output, leaving just the message.
                EXPECT_TRUE(
                    roundtrip::Drawn(*doc, kPageWidth) == roundtrip::Drawn(shown, kPageWidth))
                    << "the document does not look the same";
                Holds(feature, *doc, "read back");
            }
            // ModelBytes writes RVF, so its bytes can be matched only against a file saved in that
            // format.
            if (rvf) {
                EXPECT_TRUE(ModelBytes(*reopened.surface->RichViewEdit1) == saved)
                    << "the model read back writes another file";
            }
        }
    }
}

// The features an HTML page holds, exported and opened again as a person does with File >
// Save As and File > Open: the editor shows what was shown while writing.
TEST(GuiRichRoundTrip, AnHtmlPageComesBackAsItWasShown) {
    // Each entry must equal a feature's Name character for character, since that is how rows are
    // picked below.
    const std::set<std::string> kept = { "bold", "italic", "underline", "strike out",
        "all capitals", "overline", "shrink font", "grow font", "shrink font by 1 point",
        "character case", "text colour", "text background colour", "font name box", "font size box",
        "align centre", "align right", "justify", "align left again", "increase indent",
        "increase and decrease indent", "1.5 line spacing", "double line spacing",
        "single line spacing again", "word wrap off", "paragraph dialog's indent", "bullets",
        "numbering", "bullets and numbering", "paragraph after a list, by Backspace",
        "paragraph after a list, by the button", "numbering of a larger font",
        "numbering, then a smaller font typed", "hypertext link", "hypertext link on a selection, then words after it",
        "hypertext link on a selection, then a paragraph after it",
        "hypertext link on a selection, then words before it", "symbol", "picture",
        "picture's width", "cut and paste", "full-width table", "delete table", "grid lines off",
        "table properties' cell padding", "all borders on a cell", "all borders on a range",
        "horizontal line", "horizontal line in the middle of a paragraph",
        "page background colour", "page background", "new document after a coloured page",
        "page of a line end after its last paragraph", "delete rows of a merged cell",
        "delete columns of a merged cell",
        "paragraph dialog", "paragraph dialog's exact line spacing",
        "paragraph dialog's least line spacing", "paragraph dialog's space between lines",
        "paragraph dialog, then undo", "borders and background",
        "borders and background's double sides", "borders and background's thick top",
        "borders and background, then undo", "paragraph background colour", "fill colour",
        "page of a line, coloured" };
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString path = folder + QStringLiteral("/feature.html");
    size_t ran = 0;
    for (const roundtrip::TFeature& feature : roundtrip::Features(folder)) {
        if (!kept.contains(feature.Name)) {
            continue;
        }
        SCOPED_TRACE(feature.Name);
        ++ran;
        roundtrip::TSurfaceWindow written(dir);
        ASSERT_NO_FATAL_FAILURE(Write(written, feature));
        const QTextDocument& shown = *written.surface->RichViewEdit1->document();
        QString error;
        ASSERT_TRUE(written.surface->SaveFile(path, &error, "html")) << error.toStdString();

        roundtrip::TSurfaceWindow reopened(dir);
        ASSERT_TRUE(reopened.surface->OpenFile(path, &error)) << error.toStdString();
        const QTextDocument& doc = *reopened.surface->RichViewEdit1->document();
        EXPECT_EQ(roundtrip::ShownDocument(doc).toStdString(),
            roundtrip::ShownDocument(shown).toStdString());
        EXPECT_TRUE(roundtrip::Drawn(doc, kPageWidth) == roundtrip::Drawn(shown, kPageWidth))
            << "the page does not look the same";
        Holds(feature, doc, "read back");
    }
    // A misspelt or renamed entry matches no row and leaves the count short: with three names and
    // one misspelt, ran is 2 against a size of 3. Without this the entry would silently go
    // untested.
    EXPECT_EQ(ran, kept.size()) << "a row named here is no feature";
}
