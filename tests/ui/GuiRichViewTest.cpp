/*
 * Checks which link targets may be opened, and how the rich text view formats, copies, pastes and
 * loads documents. The view tests follow one path: styles and items go into a model, Format,
 * FormatTail or ShowModel turns it into displayed text, and UpdateModel brings edits back before
 * the model is read. Items refer to styles by number, so a model needs its styles before it is
 * shown. The paste tests go through the application's clipboard and replace what it held.
 */
#include "platform/ui/LinkTargets.h"
#include "platform/ui/RichViewControl.h"

#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

TEST(GuiLinkTargets, DocumentLinksNeverReachTheShellUnchecked) {
    testsupport::TempDir dir;
    const std::string program = dir.file("tool");
    ASSERT_TRUE(testsupport::WriteFileBytes(program, "#!/bin/sh\n"));
    // The name has no extension, so the script line and the owner's execute bit are what can mark
    // this file as a program; notes.txt has neither and is expected to end in a question, not a
    // refusal.
    QFile::setPermissions(QString::fromStdString(program), QFile::ReadOwner | QFile::ExeOwner);
    const std::string text = dir.file("notes.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(text, "notes"));
    const auto inApp = [](const QString& t) { return t.startsWith("wqn:\\") || t.startsWith("wqr:\\"); };
    using A = plat::TLinkAction;
    // Why a refused link is not followed: a program is named as one.
    enum Why { None, Program, Other };
    const struct {
        QString target;
        A action;
        Why why = Other;
    } cases[] = {
        { "http://example.com/a?b=c", A::OpenUrl },
        { "HTTPS://example.com", A::OpenUrl },
        { "ftp://files.example.com/x", A::OpenUrl },
        { "mailto:bob@example.com", A::OpenUrl },
        { "wqn:\\1\\12\\3", A::InApp },
        { "wqr:\\1\\Scans", A::InApp },
        { "file://" + QString::fromStdString(text), A::AskOpenFile },
        { QString::fromStdString(text), A::AskOpenFile },
        { "file://" + QString::fromStdString(program), A::Refuse, Program },
        { QString::fromStdString(program), A::Refuse, Program },
        { "/usr/share/applications/any.desktop", A::Refuse, Program },
        { "/tmp/run.sh", A::Refuse, Program },
        { "javascript:alert(1)", A::Refuse },
        { "smb://host/share", A::Refuse },
        { "C:\\Windows\\notepad.exe", A::Refuse },
        { "file://otherhost/x", A::Refuse },
        { "", A::Refuse, None },
        { "   ", A::Refuse, None },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(plat::LinkActionFor(c.target, inApp, plat::IsExecutableFile), c.action);
        if (c.action == A::Refuse) {
            const QString why = plat::RefusedLinkReason(c.target, plat::IsExecutableFile);
            EXPECT_EQ(why.isEmpty(), c.why == None);
            EXPECT_EQ(why.contains("program"), c.why == Program) << why.toStdString();
            EXPECT_TRUE(c.why == None || why.endsWith(c.target.trimmed()));
        }
    }
    // Following a link to a program runs nothing and says why.
    QString said;
    QTimer closer;
    closer.setInterval(10);
    // The text is read straight after FollowLink returns, so the message box has to be answered
    // during that call. The repeating timer fires inside the box's event loop, keeps the text and
    // accepts the box; without it the call would wait for a user.
    QObject::connect(&closer, &QTimer::timeout, [&said] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                said = box->text();
                box->accept();
            }
        }
    });
    closer.start();
    plat::FollowLink(QString::fromStdString(program), nullptr, inApp, {});
    EXPECT_EQ(said, plat::RefusedLinkReason(QString::fromStdString(program), plat::IsExecutableFile));
}

namespace {

// Fills an empty model with one paragraph of text, link and picture. The sheet must have no text
// styles yet, since the items name styles 0 and 1 by number.
void SmallDocument(TCustomRichView& view) {
    view.Style.TextStyles.Add().StyleName = "Normal";
    TFontInfo& jump = view.Style.TextStyles.Add();
    jump.Jump = true;
    jump.Color = 0xFF0000;
    view.Style.ParaStyles.Add();
    auto text = std::make_unique<TRVTextItemInfo>(0);
    text->ItemText = "see ";
    view.RVData.Items.push_back(std::move(text));
    auto link = std::make_unique<TRVTextItemInfo>(1);
    link->ItemText = "the site";
    link->Tag = "http://a.example/";
    // Without this flag the link would start a paragraph of its own, and the text would no longer
    // begin with "see the site" on one line.
    link->Set(ContinuesPara, true);
    view.RVData.Items.push_back(std::move(link));
    auto picture = std::make_unique<TRVGraphicItemInfo>();
    picture->Image = rvftest::EncodedPicture("TPNGObject", "png");
    picture->Set(ContinuesPara, true);
    view.RVData.Items.push_back(std::move(picture));
}

} // namespace

TEST(GuiRichView, CopyAndPasteBetweenViewsKeepStylesTagsAndPictures) {
    TRichViewEdit from;
    SmallDocument(from.Model());
    from.Format();
    TRichViewEdit to;
    // The target already has a style 0, so pasted items can't simply keep their source numbers;
    // the checks below reach the link's style through its new StyleNo.
    to.Model().Style.TextStyles.Add().StyleName = "Other";
    to.Model().Style.ParaStyles.Add();
    to.Format();
    from.selectAll();
    from.copy();
    to.paste();
    to.UpdateModel();
    const TCustomRichView& got = to.Model();
    ASSERT_EQ(got.RVData.ItemCount(), 3) << rvftest::Describe(got.RVData);
    const auto& link = got.RVData.Item(1);
    EXPECT_EQ(link.ItemText, "the site");
    EXPECT_EQ(link.Tag, std::optional<std::string>("http://a.example/"));
    ASSERT_LT(link.StyleNo, got.Style.TextStyles.Count());
    EXPECT_TRUE(got.Style.TextStyles[link.StyleNo].Jump);
    EXPECT_EQ(got.Style.TextStyles[link.StyleNo].Color, 0xFF0000);
    const auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&got.RVData.Item(2));
    ASSERT_TRUE(picture && picture->Image);
    EXPECT_EQ(picture->Image->Data(), rvftest::EncodedPicture("TPNGObject", "png")->Data());
    // The sheet only grew: the style the view had keeps its number.
    EXPECT_EQ(got.Style.TextStyles[0].StyleName, "Other");
}

TEST(GuiRichView, PastedHtmlFromOutsideBecomesStyledText) {
    TRichViewEdit view;
    view.Model().Style.TextStyles.Add();
    view.Model().Style.ParaStyles.Add();
    view.Format();
    // The clipboard takes ownership, so the test does not delete it.
    QMimeData* html = new QMimeData;
    html->setHtml("<p>plain <b>bold</b> <a href=\"http://x.example/\">link</a></p>");
    QApplication::clipboard()->setMimeData(html);
    view.paste();
    view.UpdateModel();
    const TCustomRichView& got = view.Model();
    std::string texts;
    bool linked = false;
    for (const auto& item : got.RVData.Items) {
        // The bar marks where an item ends: the space between the bold word and the link is an
        // item of its own, which makes four.
        texts += item->ItemText + "|";
        linked = linked || (item->Tag == std::optional<std::string>("http://x.example/")
            && got.Style.TextStyles[item->StyleNo].Jump);
    }
    EXPECT_EQ(texts, "plain |bold| |link|");
    EXPECT_TRUE(linked);
}

// Many screens' worth; a quarter of it under the sanitizers, whose formatting is many times
// slower: the load still takes many slices.
constexpr int kLargeDocumentParagraphs = testsupport::kSanitizedBuild ? 1000 : 4000;

TEST(GuiRichView, ALargeDocumentShowsInSlicesWithoutFreezing) {
    auto model = std::make_unique<TCustomRichView>();
    rvftest::Generate(*model, 7, kLargeDocumentParagraphs);
    TRichView reference;
    // Same arguments, same document: the first copy is moved into the view, so the comparison
    // needs its own, formatted in one go.
    rvftest::Generate(reference.Model(), 7, kLargeDocumentParagraphs);
    reference.Format();

    TRichView view;
    QSignalSpy loaded(&view, &TRichView::Loaded);
    // Started after the reference is formatted, so that its one long call is not measured.
    testsupport::GuiThreadWatch watch;
    view.ShowModel(std::move(model));
    EXPECT_TRUE(view.Loading());
    // An empty QTextDocument already counts one character, its final paragraph separator.
    EXPECT_GT(view.document()->characterCount(), 1); // the first screen at once
    ASSERT_TRUE(loaded.wait(120000));
    watch.Stop();
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    EXPECT_EQ(view.toPlainText(), reference.toPlainText());

    // A new model abandons what is left of a load.
    auto first = std::make_unique<TCustomRichView>();
    rvftest::Generate(*first, 8, kLargeDocumentParagraphs);
    auto second = std::make_unique<TCustomRichView>();
    SmallDocument(*second);
    // The test runs no event loop between these two calls, so the first load is still unfinished
    // when the second model arrives.
    view.ShowModel(std::move(first));
    view.ShowModel(std::move(second));
    EXPECT_FALSE(view.Loading());
    EXPECT_TRUE(view.toPlainText().startsWith("see the site"));
}

TEST(GuiRichView, FormatTailShowsWhatAFullFormatShows) {
    auto paragraph = [](TRichView& view, const std::string& text, bool newPara) {
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = text;
        item->Set(ContinuesPara, !newPara);
        view.Model().RVData.Items.push_back(std::move(item));
    };
    TRichView tail;
    TRichView whole;
    for (TRichView* view : { &tail, &whole }) {
        view->Model().Style.TextStyles.Add();
        view->Model().Style.ParaStyles.Add();
    }
    // Appended in steps, a step also continuing the last paragraph, against one format.
    const struct {
        const char* text;
        bool newPara;
    } steps[] = { { "one", true }, { " more", false }, { "two", true }, { "", true }, { "three", true } };
    // The steps make four paragraphs, "one more", "two", an empty one and "three"; the tail is
    // formatted after each step, the whole once at the end.
    for (const auto& step : steps) {
        paragraph(tail, step.text, step.newPara);
        tail.FormatTail(true);
        paragraph(whole, step.text, step.newPara);
    }
    whole.Format();
    EXPECT_EQ(tail.toPlainText(), whole.toPlainText());
    EXPECT_EQ(tail.document()->blockCount(), whole.document()->blockCount());
    // After a clear the tail starts again from the top.
    tail.Clear();
    tail.Model().Style.TextStyles.Add();
    tail.Model().Style.ParaStyles.Add();
    paragraph(tail, "fresh", true);
    // A position kept from the five earlier items would lie past the end of this one-item model.
    tail.FormatTail(false);
    EXPECT_EQ(tail.toPlainText(), "fresh");
}
