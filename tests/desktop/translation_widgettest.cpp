// The program can be translated: with a translation installed that marks every text it is
// asked for, every text of the main window and the dialogs, every message caption and every
// file dialog's caption shows the mark. A text written into the program without tr() does not.
#include "batchdialog.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "fakebatchprompts.h"
#include "mainwindow.h"
#include "overwritedialog.h"
#include "translationtesting.h"
#include "welcomedialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace translationtesting;

namespace {

using Provocation = std::function<void(Desktop&)>;

// A dialog of the program over the main window, as a user opens it.
using DialogMaker = std::function<std::unique_ptr<QDialog>(Desktop&, FakeBatchPrompts&)>;

std::unique_ptr<QDialog> MakeBatchDialog(Desktop& desktop, FakeBatchPrompts& prompts)
{
    return std::make_unique<BatchDialog>(desktop.Window(), &desktop.Window(), &prompts);
}

QString Listed(const QStringList& texts)
{
    return texts.join(QLatin1Char('\n'));
}

void ClickButton(QDialog& dialog, const char* name)
{
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

Q_DECLARE_METATYPE(Provocation)
Q_DECLARE_METATYPE(DialogMaker)

class TranslationTest : public QObject {
    Q_OBJECT
private slots:
    // The main window with a document (its menus, toolbar, status bar, the document window
    // with its tree, picture and their context menus) and without one.
    void mainWindowTexts()
    {
        MarkedTranslation translation;
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QVERIFY(desktop.WaitForViews());
        QVERIFY(desktop.ActiveWindow());
        QStringList untranslated = UntranslatedTexts(window);
        QVERIFY2(untranslated.isEmpty(), qPrintable(Listed(untranslated)));

        window.CloseAll();
        QVERIFY(!desktop.ActiveWindow());
        untranslated = UntranslatedTexts(window);
        QVERIFY2(untranslated.isEmpty(), qPrintable(Listed(untranslated)));
    }

    void dialogTexts_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::newRow("batch creation") << DialogMaker(MakeBatchDialog);
        QTest::newRow("welcome") << DialogMaker([](Desktop& desktop, FakeBatchPrompts&) {
            return std::unique_ptr<QDialog>(new WelcomeDialog(desktop.Store(), &desktop.Window()));
        });
        QTest::newRow("about") << DialogMaker([](Desktop& desktop, FakeBatchPrompts&) {
            return std::unique_ptr<QDialog>(new AboutDialog(&desktop.Window()));
        });
        QTest::newRow("overwrite, one file") << DialogMaker([](Desktop& desktop, FakeBatchPrompts&) {
            auto prompt = std::make_unique<OverwriteDialog>(&desktop.Window());
            prompt->m_fileName = desktop.Path(QStringLiteral("TesuPic000001.bmp"));
            return std::unique_ptr<QDialog>(std::move(prompt));
        });
        QTest::newRow("overwrite, picture and expression") << DialogMaker([](Desktop& desktop, FakeBatchPrompts&) {
            auto prompt = std::make_unique<OverwriteDialog>(&desktop.Window());
            prompt->m_fileName = desktop.Path(QStringLiteral("TesuPic000001.bmp"));
            prompt->m_companionName = desktop.Path(QStringLiteral("TesuPic000001.tesu"));
            return std::unique_ptr<QDialog>(std::move(prompt));
        });
    }

    // Every text of each dialog as it shows when it opens. The batch dialog's progress line
    // is the batch engine's own.
    void dialogTexts()
    {
        QFETCH(DialogMaker, make);
        MarkedTranslation translation;
        Desktop desktop;
        FakeBatchPrompts prompts;
        std::unique_ptr<QDialog> dialog = make(desktop, prompts);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QStringList untranslated = UntranslatedTexts(*dialog, {QString::fromLatin1(batchcontrol::kProgressLine)});
        QVERIFY2(untranslated.isEmpty(), qPrintable(Listed(untranslated)));
    }

    // The titles of the batch dialog's two folder choosers.
    void folderChooserTitles()
    {
        MarkedTranslation translation;
        Desktop desktop;
        FakeBatchPrompts prompts;
        BatchDialog dialog(desktop.Window(), &desktop.Window(), &prompts);
        dialog.show();
        ClickButton(dialog, batchcontrol::kTesuBrowse);
        ClickButton(dialog, batchcontrol::kPictureBrowse);
        QCOMPARE(prompts.folderQuestions.size(), std::size_t(2));
        for (const FakeBatchPrompts::FolderQuestion& question : prompts.folderQuestions)
            QVERIFY2(IsMarked(question.title), qPrintable(question.title));
    }

    void fileDialogs_data()
    {
        QTest::addColumn<QByteArray>("command");
        // How many of the leading filter entries are the program's own; the picture types
        // after them are named by the image library.
        QTest::addColumn<int>("ownFilters");
        QTest::newRow("Open") << QByteArray(command::kOpen) << 2;
        QTest::newRow("Save As") << QByteArray(command::kSaveAs) << 1;
        QTest::newRow("Load picture") << QByteArray(command::kLoadPicture) << 1;
        QTest::newRow("Save Bitmap") << QByteArray(command::kSaveBitmap) << 0;
    }

    // The file dialogs' captions and the descriptive parts of the program's own filters.
    void fileDialogs()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, ownFilters);
        MarkedTranslation translation;
        Desktop desktop;
        QVERIFY(desktop.WaitForViews());
        desktop.Window().Trigger(command.constData());
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        const FakeUi::FileQuestion& question = desktop.ui.fileQuestions.front();
        QVERIFY2(IsMarked(question.caption), qPrintable(question.caption));
        QVERIFY(question.filters.size() >= ownFilters);
        for (int i = 0; i < ownFilters; ++i)
            QVERIFY2(IsMarked(question.filters[i]), qPrintable(question.filters[i]));
    }

    void messages_data()
    {
        QTest::addColumn<Provocation>("provoke");
        // Whether the whole text is the program's own; otherwise the program only frames what
        // the core or the reader of a label words, and the first line or only the caption
        // is the program's.
        QTest::addColumn<int>("ownLines");

        QTest::newRow("file that holds no expression") << Provocation([](Desktop& desktop) {
            desktop.Window().OpenDocumentFile(desktop.WriteFile(QStringLiteral("bad.tesu"), "not an expression"));
        }) << -1;
        QTest::newRow("save into a missing folder") << Provocation([](Desktop& desktop) {
            desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("missing/a.tesu")));
            desktop.Window().SaveDocument(*desktop.ActiveDocument(), true);
        }) << -1;
        QTest::newRow("refused label") << Provocation([](Desktop& desktop) {
            ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
            tree->model()->setData(tree->model()->index(0, 0), QStringLiteral("no such function"));
        }) << 1;
        QTest::newRow("picture that cannot be read") << Provocation([](Desktop& desktop) {
            desktop.ui.fileAnswers.push_back(desktop.WriteFile(QStringLiteral("bad.png"), "not a picture"));
            desktop.Window().Trigger(command::kLoadPicture);
        }) << 0;
        QTest::newRow("batch field without a number") << Provocation([](Desktop& desktop) {
            FakeBatchPrompts prompts;
            BatchDialog dialog(desktop.Window(), &desktop.Window(), &prompts);
            dialog.show();
            dialog.ControlAs<QLineEdit>(batchcontrol::kCount)->clear();
            ClickButton(dialog, batchcontrol::kCreate);
        }) << -1;
        QTest::newRow("batch folder without a path") << Provocation([](Desktop& desktop) {
            FakeBatchPrompts prompts;
            prompts.folderAnswers.push_back({true, QString()});
            BatchDialog dialog(desktop.Window(), &desktop.Window(), &prompts);
            dialog.show();
            ClickButton(dialog, batchcontrol::kTesuBrowse);
        }) << -1;
    }

    // A message's caption, and as much of its text as the program words.
    void messages()
    {
        QFETCH(Provocation, provoke);
        QFETCH(int, ownLines);
        MarkedTranslation translation;
        Desktop desktop;
        QVERIFY(desktop.WaitForViews());
        provoke(desktop);
        QVERIFY(WaitUntil([&desktop] { return !desktop.ui.messages.empty(); }));
        const FakeUi::Shown& shown = desktop.ui.messages.front();
        QVERIFY2(IsMarked(shown.caption), qPrintable(shown.caption));
        QString own;
        if (ownLines < 0)
            own = shown.text;
        else if (ownLines > 0)
            own = shown.text.section(QLatin1Char('\n'), 0, ownLines - 1);
        QVERIFY2(IsMarked(own), qPrintable(shown.text));
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_widgettest.moc"
