// The overwrite prompt: its four answers and their results, Escape and the close box, the
// buttons' order and default, and the file's path shortened in its middle.
#include "elidedpathlabel.h"
#include "overwritedialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

Q_DECLARE_METATYPE(OverwriteAnswer)

namespace {

// The buttons as they stand on their row, left to right.
std::vector<QPushButton*> ButtonsLeftToRight(OverwriteDialog& prompt)
{
    std::vector<QPushButton*> buttons = {prompt.Button(OverwriteAnswer::Yes), prompt.Button(OverwriteAnswer::YesToAll),
                                         prompt.Button(OverwriteAnswer::No), prompt.Button(OverwriteAnswer::Cancel)};
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

QString LongPath()
{
    QString path = QStringLiteral("/home/someone");
    for (int i = 0; i < 30; ++i)
        path += QStringLiteral("/folder%1").arg(i);
    return path + QStringLiteral("/TesuPic000123.bmp");
}

} // namespace

class OverwritePromptTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<OverwriteAnswer>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes") << OverwriteAnswer::Yes << int(OverwriteDialog::kYes);
        QTest::newRow("Yes to All") << OverwriteAnswer::YesToAll << int(OverwriteDialog::kYesToAll);
        QTest::newRow("No") << OverwriteAnswer::No << int(OverwriteDialog::kNo);
        QTest::newRow("Cancel") << OverwriteAnswer::Cancel << int(OverwriteDialog::kCancel);
    }

    // Each button closes the prompt with its own result, which stands for its answer.
    void answers()
    {
        QFETCH(OverwriteAnswer, answer);
        QFETCH(int, result);
        OverwriteDialog prompt;
        prompt.m_fileName = QStringLiteral("/tmp/a.bmp");
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QSignalSpy finished(&prompt, &QDialog::finished);
        QTest::mouseClick(prompt.Button(answer), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QCOMPARE(prompt.result(), result);
        QVERIFY(!prompt.isVisible());
        QCOMPARE(OverwriteDialog::AnswerOf(result), answer);
    }

    void escapeAndCloseBoxAreCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close box") << false;
    }

    void escapeAndCloseBoxAreCancel()
    {
        QFETCH(bool, escape);
        OverwriteDialog prompt;
        prompt.m_fileName = QStringLiteral("/tmp/a.bmp");
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QSignalSpy finished(&prompt, &QDialog::finished);
        if (escape) {
            QTest::keyClick(&prompt, Qt::Key_Escape);
        } else {
            QCloseEvent close;
            QApplication::sendEvent(&prompt, &close);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(prompt.result(), 2);
        QCOMPARE(OverwriteDialog::AnswerOf(prompt.result()), OverwriteAnswer::Cancel);
    }

    // Enter takes the default answer, Cancel.
    void enterIsCancel()
    {
        OverwriteDialog prompt;
        prompt.m_fileName = QStringLiteral("/tmp/a.bmp");
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QVERIFY(prompt.Button(OverwriteAnswer::Cancel)->isDefault());
        QSignalSpy finished(&prompt, &QDialog::finished);
        QTest::keyClick(&prompt, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(prompt.result(), 2);
    }

    void textsAndOrder()
    {
        OverwriteDialog prompt;
        prompt.m_fileName = QStringLiteral("/tmp/pictures/a.bmp");
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QCOMPARE(prompt.windowTitle(), QStringLiteral("TESU"));
        QStringList texts;
        for (QPushButton* button : ButtonsLeftToRight(prompt)) {
            texts << button->text();
            // One row.
            QCOMPARE(button->y(), prompt.Button(OverwriteAnswer::Yes)->y());
        }
        QCOMPARE(texts, (QStringList{"&Yes", "Yes to &All", "&No", "Cancel"}));
        QCOMPARE(prompt.NameText()->text(), QStringLiteral("/tmp/pictures/a.bmp"));
        QCOMPARE(prompt.NameText()->shownText(), QStringLiteral("/tmp/pictures/a.bmp"));
        QCOMPARE(prompt.QuestionText()->text(), QStringLiteral("already exists. Overwrite file?"));
        // The question stands on the line below the name, the buttons below both.
        const int nameBottom = prompt.NameText()->mapTo(&prompt, QPoint(0, prompt.NameText()->height())).y();
        QVERIFY(prompt.QuestionText()->mapTo(&prompt, QPoint(0, 0)).y() >= nameBottom);
        QVERIFY(prompt.Button(OverwriteAnswer::Yes)->y() > prompt.QuestionText()->y());
        // The focus starts on Cancel; Tab goes on to Yes to All, then No, then Yes.
        QCOMPARE(QApplication::focusWidget(), prompt.Button(OverwriteAnswer::Cancel));
        QCOMPARE(prompt.Button(OverwriteAnswer::Cancel)->nextInFocusChain(), prompt.Button(OverwriteAnswer::YesToAll));
        QCOMPARE(prompt.Button(OverwriteAnswer::YesToAll)->nextInFocusChain(), prompt.Button(OverwriteAnswer::No));
        QCOMPARE(prompt.Button(OverwriteAnswer::Yes)->nextInFocusChain(), prompt.Button(OverwriteAnswer::Cancel));
        for (QPushButton* button : ButtonsLeftToRight(prompt))
            QVERIFY2(!button->whatsThis().isEmpty(), qPrintable(button->text()));
    }

    // A picture and its .tesu file asked about together: both names, one below the other, and
    // the question for both; one file alone shows no second name.
    void pictureAndItsTesuFileAreAskedAboutTogether()
    {
        OverwriteDialog prompt;
        prompt.m_fileName = QStringLiteral("/tmp/pictures/a.bmp");
        prompt.m_companionName = QStringLiteral("/tmp/pictures/a.tesu");
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QCOMPARE(prompt.NameText()->text(), QStringLiteral("/tmp/pictures/a.bmp"));
        QVERIFY(prompt.CompanionText()->isVisible());
        QCOMPARE(prompt.CompanionText()->shownText(), QStringLiteral("/tmp/pictures/a.tesu"));
        QCOMPARE(prompt.QuestionText()->text(), QStringLiteral("already exist. Overwrite files?"));
        const int nameBottom = prompt.NameText()->mapTo(&prompt, QPoint(0, prompt.NameText()->height())).y();
        QVERIFY(prompt.CompanionText()->mapTo(&prompt, QPoint(0, 0)).y() >= nameBottom);
        QVERIFY(prompt.QuestionText()->y() > prompt.CompanionText()->y());
        QVERIFY(!prompt.CompanionText()->whatsThis().isEmpty());

        OverwriteDialog single;
        single.m_fileName = QStringLiteral("/tmp/pictures/a.tesu");
        single.show();
        QVERIFY(QTest::qWaitForWindowExposed(&single));
        QVERIFY(!single.CompanionText()->isVisible());
        QCOMPARE(single.QuestionText()->text(), QStringLiteral("already exists. Overwrite file?"));
    }

    // A path wider than the prompt keeps its start and its file name, with an ellipsis for its
    // middle, on one line; the whole path is the tooltip.
    void longPathIsShortenedInTheMiddle()
    {
        const QString path = LongPath();
        OverwriteDialog prompt;
        prompt.m_fileName = path;
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        ElidedPathLabel* name = prompt.NameText();
        QCOMPARE(name->text(), path);
        QCOMPARE(name->toolTip(), path);
        const QString shown = name->shownText();
        QVERIFY2(shown.size() < path.size(), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("/home/")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("TesuPic000123.bmp")), qPrintable(shown));
        QVERIFY(!shown.contains(QLatin1Char('\n')));
        QVERIFY(name->fontMetrics().horizontalAdvance(shown) <= name->contentsRect().width());
        // One line high, and the prompt no wider than the screen's share a dialog may take.
        QVERIFY(name->height() < 2 * name->fontMetrics().height());
        QVERIFY2(prompt.width() < 1000, qPrintable(QString::number(prompt.width())));
    }

    // Whatever the answer, the prompt leaves the file alone.
    void fileIsUntouched_data()
    {
        answers_data();
    }

    void fileIsUntouched()
    {
        QFETCH(OverwriteAnswer, answer);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.bmp"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old contents");
        }
        OverwriteDialog prompt;
        prompt.m_fileName = path;
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QTest::mouseClick(prompt.Button(answer), Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old contents"));
    }
};

QTEST_MAIN(OverwritePromptTest)
#include "overwriteprompt_widgettest.moc"
