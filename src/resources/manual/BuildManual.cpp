// Builds the user manual's PDF from its Markdown chapters at build time:
//   nimbara_manual <out.pdf> <pictures folder> <chapter.md>...
// Every chapter starts on a page of its own, and a section's title stands on
// the page of its first picture. A picture that the pictures folder does not
// hold is left out with its line.
//   nimbara_manual --picture <screenshot.png> <kept.png>
// keeps a small copy of a screenshot for the pictures folder, which is part
// of the sources (scripts/manual-pictures.sh takes the screenshots).
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

constexpr double kPictureWidth = 560;  // document units: the text width of an A4 page
constexpr int kKeptPictureWidth = 1000;

// Points a picture line at the pictures folder, or drops it when the picture is missing.
QString ResolvePictures(const QString& markdown, const QString& pictureDir) {
    static const QRegularExpression picture(R"(^!\[([^\]]*)\]\(([^)]+)\)\s*$)");
    QStringList kept;
    for (const QString& line : markdown.split('\n')) {
        const auto m = picture.match(line);
        if (!m.hasMatch()) {
            kept << line;
            continue;
        }
        const QFileInfo file(pictureDir + "/" + m.captured(2));
        if (file.isFile()) kept << QString("![%1](%2)").arg(m.captured(1), file.absoluteFilePath());
    }
    return kept.join('\n');
}

bool ReadChapter(const QString& path, const QString& pictureDir, QString& markdown) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "manual: cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    markdown = ResolvePictures(QString::fromUtf8(file.readAll()), pictureDir);
    return true;
}

// Chapter titles (level 1) begin a new page; pictures shrink to the text width.
void Paginate(QTextDocument& doc) {
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1 && block != doc.begin()) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.setPosition(block.position());
            cursor.mergeBlockFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage picture(image.name());
            if (picture.isNull() || picture.width() <= kPictureWidth) continue;
            image.setWidth(kPictureWidth);
            image.setHeight(kPictureWidth * picture.height() / picture.width());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

// The screen's resolution, which QTextDocument takes for its own units.
qreal DocumentDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 100;
}

// The page that a document position falls on, as QTextDocument::print lays
// the document out on `device`: pages of the device's size with margins of
// 2 cm, given in the document's units.
class PrintedLayout {
public:
    PrintedLayout(const QTextDocument& doc, QPagedPaintDevice& device) : copy_(doc.clone()) {
        copy_->documentLayout()->setPaintDevice(&device);
        QTextFrameFormat frame = copy_->rootFrame()->frameFormat();
        frame.setMargin(int((2 / 2.54) * DocumentDpi()));
        copy_->rootFrame()->setFrameFormat(frame);
        copy_->setPageSize(QSizeF(device.width(), device.height()));
        pageHeight_ = copy_->pageSize().height();
    }
    int PageOf(int blockNumber, bool end) const {
        const QTextBlock block = copy_->findBlockByNumber(blockNumber);
        const QRectF rect = copy_->documentLayout()->blockBoundingRect(block);
        QTextLayout* lines = block.layout();
        const QTextLine line = end ? lines->lineAt(lines->lineCount() - 1) : lines->lineAt(0);
        const qreal y = rect.top() + (line.isValid() ? (end ? line.rect().bottom() - 1 : line.rect().top()) : 0);
        return int(y / pageHeight_);
    }

private:
    std::unique_ptr<QTextDocument> copy_;
    qreal pageHeight_ = 1;
};

bool HasPicture(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) return true;
    return false;
}

// A section title stays on the page of its first picture: a picture that
// does not fit below its text goes to the next page and would stand under
// the next section's title, so the title starts a new page instead. A
// section too long for one page keeps its place.
void KeepSectionsWithTheirPictures(QTextDocument& doc, QPagedPaintDevice& device) {
    for (QTextBlock title = doc.begin(); title.isValid(); title = title.next()) {
        if (title.blockFormat().headingLevel() < 2) continue;
        QTextBlock picture = title.next();
        while (picture.isValid() && picture.blockFormat().headingLevel() == 0 && !HasPicture(picture))
            picture = picture.next();
        if (!picture.isValid() || !HasPicture(picture)) continue;
        const PrintedLayout printed(doc, device);
        const int titlePage = printed.PageOf(title.blockNumber(), false);
        if (titlePage == printed.PageOf(picture.blockNumber(), true)) continue;
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(title).mergeBlockFormat(format);
    }
}

// At most the text width of the page in pixels, in 256 colours: sharp on A4
// and a few dozen kilobytes.
int KeepPicture(const QString& from, const QString& to) {
    QImage picture(from);
    if (picture.isNull()) {
        std::fprintf(stderr, "manual: cannot read %s\n", qPrintable(from));
        return 1;
    }
    if (picture.width() > kKeptPictureWidth)
        picture = picture.scaledToWidth(kKeptPictureWidth, Qt::SmoothTransformation);
    picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (!picture.save(to, "PNG", 0)) {
        std::fprintf(stderr, "manual: cannot write %s\n", qPrintable(to));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--picture") return KeepPicture(args[2], args[3]);
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: nimbara_manual <out.pdf> <pictures folder> <chapter.md>...\n");
        return 2;
    }
    QString markdown;
    for (int i = 3; i < args.size(); ++i) {
        QString chapter;
        if (!ReadChapter(args[i], args[2], chapter)) return 1;
        markdown += chapter + "\n\n";
    }
    QTextDocument doc;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);
    Paginate(doc);

    QPdfWriter pdf(args[1]);
    pdf.setTitle("Nimbara Handbuch");
    pdf.setCreator("Nimbara");
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                                  QPageLayout::Millimeter));
    KeepSectionsWithTheirPictures(doc, pdf);
    doc.print(&pdf);
    if (!QFileInfo(args[1]).isFile() || QFileInfo(args[1]).size() == 0) {
        std::fprintf(stderr, "manual: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
