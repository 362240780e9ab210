#include "platform/ui/RichViewXml.h"

#include "document/RVFReader.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichViewFormats.h"

#include <QXmlStreamReader>

#include <memory>

namespace {

constexpr char kRoot[] = "rvxml";
// Bodies are refused past this: a file from outside must not exhaust memory.
constexpr qsizetype kMaxBody = qsizetype(512) << 20;

// Only ASCII goes into the file, so its declared code page holds whatever it says. Control
// characters XML cannot hold, not even as references, are left out of the listed names: the
// document record keeps them whole.
QByteArray Escaped(const std::string& text) {
    QByteArray out;
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            continue;
        }
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c < 0x20 || c >= 0x7F) {
            out += "&#" + QByteArray::number(c) + ';';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Fail(QString* error, const QString& why) {
    if (error) {
        *error = why;
    }
    return false;
}

} // namespace

QByteArray WriteRichViewXml(const TCustomRichView& view) {
    plat::MemoryStream rvf;
    view.WriteRvfStream(rvf);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<rvxml version=\"1\">\n";
    const QColor back = plat::DocumentColor(view.Color);
    out += "  <background color=\"" + (back.isValid() ? back.name().toLatin1() : QByteArray("none")) + "\"/>\n";
    out += "  <styles>\n";
    for (int i = 0; i < view.Style.TextStyles.Count(); ++i) {
        out += "    <text index=\"" + QByteArray::number(i) + "\" name=\""
            + Escaped(view.Style.TextStyles[i].StyleName) + "\"/>\n";
    }
    for (int i = 0; i < view.Style.ParaStyles.Count(); ++i) {
        out += "    <paragraph index=\"" + QByteArray::number(i) + "\" name=\""
            + Escaped(view.Style.ParaStyles[i].StyleName) + "\"/>\n";
    }
    out += "  </styles>\n  <document encoding=\"base64\">";
    out += QByteArray(rvf.Bytes().data(), static_cast<qsizetype>(rvf.Bytes().size())).toBase64();
    out += "</document>\n</rvxml>\n";
    return out;
}

bool ReadRichViewXml(const QByteArray& bytes, TCustomRichView& view, bool insert, QString* error) {
    // Read as Latin-1: every byte keeps its place, and the form itself is ASCII.
    QXmlStreamReader xml(QString::fromLatin1(bytes));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String(kRoot)) {
        return Fail(error, QStringLiteral("Not an rvxml document."));
    }
    QByteArray body;
    bool found = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("document")) {
            if (xml.attributes().value(QLatin1String("encoding")) != QLatin1String("base64")) {
                return Fail(error, QStringLiteral("Unknown document encoding."));
            }
            const QString text = xml.readElementText();
            if (text.size() > kMaxBody) {
                return Fail(error, QStringLiteral("The document is too large."));
            }
            const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                return Fail(error, QStringLiteral("The document is damaged."));
            }
            body = *decoded;
            found = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        return Fail(error, xml.errorString());
    }
    if (!found) {
        return Fail(error, QStringLiteral("The document is missing."));
    }
    // Read apart first: a damaged document changes nothing.
    TCustomRichView read;
    read.Style = view.Style;
    read.RVFOptions = view.RVFOptions;
    plat::MemoryStream stream(body.toStdString());
    const TRVFReadStatus status = insert ? read.InsertRvfStream(stream, 0) : read.ReadRvfStream(stream);
    if (!status.Success) {
        return Fail(error, QStringLiteral("The document is damaged."));
    }
    stream.Rewind();
    // The same bytes again, now into the view: the styles merge or are taken over.
    return insert ? view.InsertRvfStream(stream, view.RVData.ItemCount()).Success
                  : view.ReadRvfStream(stream).Success;
}
