#include "tests/ui/QtDocumentDescribe.h"

#include <QDebug>
#include <QMap>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace uitest {

namespace {

class Describer {
public:
    explicit Describer(const QTextDocument& doc)
        : doc_(doc) { }

    std::string Run() {
        Line(QStringLiteral("root ") + Format(doc_.rootFrame()->frameFormat()));
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            Block(b);
        }
        return out_.toStdString();
    }

private:
    void Line(const QString& s) {
        out_ += s;
        out_ += u'\n';
    }

    // Properties by id; an object's index as the order its object first appears here.
    QString Format(const QTextFormat& f) {
        QString s;
        QDebug d(&s);
        d.nospace() << "type " << f.type();
        const QMap<int, QVariant> props = f.properties();
        for (auto it = props.begin(); it != props.end(); ++it) {
            d << " " << Qt::hex << it.key() << Qt::dec << "=";
            if (it.key() == QTextFormat::ObjectIndex) {
                d << "object " << Ordinal(objects_, it.value().toInt());
            } else if (it.key() == QTextFormat::ImageName) {
                d << "image " << Ordinal(images_, it.value().toString());
            } else {
                d << it.value();
            }
        }
        return s;
    }

    template <typename Key> static int Ordinal(QMap<Key, int>& seen, const Key& key) {
        const auto it = seen.find(key);
        return it != seen.end() ? *it : *seen.insert(key, static_cast<int>(seen.size()));
    }

    void Block(const QTextBlock& b) {
        QTextCursor at(b);
        if (QTextTable* table = at.currentTable()) {
            const QTextTableCell cell = table->cellAt(b.position());
            if (cell.firstPosition() == b.position()) {
                if (table != lastTable_) {
                    Line(QStringLiteral("table ") + Format(table->format()));
                    lastTable_ = table;
                }
                Line(QStringLiteral("cell %1,%2 span %3x%4 ")
                         .arg(cell.row())
                         .arg(cell.column())
                         .arg(cell.rowSpan())
                         .arg(cell.columnSpan())
                    + Format(cell.format()));
            }
        } else {
            lastTable_ = nullptr;
        }
        QString head = QStringLiteral("block ") + Format(b.blockFormat())
            + QStringLiteral(" | char ") + Format(b.charFormat());
        if (const QTextList* list = b.textList()) {
            head += QStringLiteral(" | list item %1 of ").arg(list->itemNumber(b))
                + Format(list->format());
        }
        Line(head);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QString text;
            QDebug(&text) << frag.text();
            Line(QStringLiteral("  ") + text + u' ' + Format(frag.charFormat()));
        }
    }

    const QTextDocument& doc_;
    QString out_;
    QMap<int, int> objects_;
    QMap<QString, int> images_;
    const QTextTable* lastTable_ = nullptr;
};

} // namespace

std::string DescribeDocument(const QTextDocument& doc) {
    return Describer(doc).Run();
}

} // namespace uitest
