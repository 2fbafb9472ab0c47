// "Random Functions" opened by its command: what it shows, Apply's rescaling with the kinds that
// take the remainder, the counts held to the kinds in use, the validation messages and where the
// focus goes, Default and Black and White, the level check on OK, and what OK and Cancel leave
// in the program and in the store.
#include "randomfunctionstesting.h"

#include "application.h"
#include "calcjob.h"
#include "document.h"
#include "dialoghelp.h"
#include "helpcontents.h"
#include "helpwindow.h"
#include "raster.h"
#include "rasterimage.h"
#include "random15.h"
#include "skipdull.h"
#include "treetesting.h"

#include <QTextBrowser>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QSet>
#include <QStatusBar>

using namespace randomfunctionstesting;

namespace {

const std::string kProb = "Prob";

// Weights that make each group sum to 10000 and leave no kind of either group at 0 but
// "PIC" and "cross" (the defaults as stored).
const QString kDefaultWeights = QStringLiteral(
    "BW=500 RGB=1000 X=2000 Y=2000 R=500 R2=1000 R2C=500 PHI=500 XYM=500 CIR=500 SPIR=500 SPIRC=500 "
    "sin=700 cos=700 exp=500 ln=500 neg=300 curt=400 cub=400 plus=400 minus=400 times=400 div1=700 "
    "fmod=500 min=500 maxg=500 ming=500 max=500 rgb=700 if=700 if3=700");

} // namespace

class RandomFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    // The command is on, and opens the dialog over the main window.
    void commandOpensDialog()
    {
        DialogRig rig;
        QVERIFY(rig.desktop.Window().Action(command::kFunctionCreation)->isEnabled());
        RandomFunctionsDialog& dialog = rig.Open();
        QVERIFY(rig.dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Random Functions"));
        QCOMPARE(dialog.parentWidget(), static_cast<QWidget*>(&rig.desktop.Window()));
    }

    // The dialog shows the program's settings: levels plus one, the probability with up to
    // 15 digits, the weights in hundredths of a percent.
    void showsSettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Maxlevel") << "Maxlevel" << 12 << randomcontrol::kMaxLevel << "13";
        QTest::newRow("Termlevel") << "Termlevel" << 5 << randomcontrol::kTermLevel << "6";
        QTest::newRow("Termprob") << "Termprob" << 2500 << randomcontrol::kTermProb << "0.25";
        QTest::newRow("Termprob 1") << "Termprob" << 1 << randomcontrol::kTermProb << "0.0001";
        QTest::newRow("no Termprob stored") << "" << 0 << randomcontrol::kTermProb << "0.2";
        QTest::newRow("no Maxlevel stored") << "" << 0 << randomcontrol::kMaxLevel << "9";
        QTest::newRow("NumFuncs") << "NumFuncs" << 7 << randomcontrol::kFunctionCount << "7";
        QTest::newRow("NumConsts") << "NumConsts" << 4 << randomcontrol::kTerminalCount << "4";
        // "PIC" is 0: twelve terminals are in use, and the count is held to them.
        QTest::newRow("NumConsts above the kinds in use") << "NumConsts" << 13 << randomcontrol::kTerminalCount << "12";
    }

    void showsSettings()
    {
        QFETCH(QString, name);
        QFETCH(int, stored);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        DialogRig rig([&](SettingsStore& store) {
            if (!name.isEmpty())
                store.WriteInt(kProb, name.toStdString(), stored);
        });
        rig.Open();
        QCOMPARE(rig.Field(qPrintable(control))->text(), shown);
    }

    void showsWeightsAndCounts()
    {
        DialogRig rig;
        rig.Open();
        QCOMPARE(ShownWeights(rig), Normalised(kDefaultWeights));
        QCOMPARE(rig.Text(randomcontrol::kTerminalOf), QStringLiteral("of 12"));
        QCOMPARE(rig.Text(randomcontrol::kFunctionOf), QStringLiteral("of 19"));
        QCOMPARE(rig.Field(randomcontrol::kFunctionCount)->text(), QStringLiteral("19"));
        QVERIFY(rig.dialog->ControlAs<QCheckBox>(randomcontrol::kTerminalRandom)->isChecked());
        QVERIFY(rig.dialog->ControlAs<QCheckBox>(randomcontrol::kFunctionRandom)->isChecked());
    }

    // Apply brings each group to 10000: each weight times 10000 divided by the group's sum,
    // rounded down, and "CIR" or "if3" takes what is left, even when it was 0.
    void applyRescales_data()
    {
        QTest::addColumn<QString>("weights");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("terminalsOf");
        QTest::addColumn<QString>("functionsOf");
        QTest::newRow("terminals one short of 10000, CIR 0")
            << "BW=500 RGB=1000 X=2000 Y=2000 R=500 R2=1000 R2C=500 PHI=500 XYM=500 SPIR=999 SPIRC=500 sin=10000"
            << "BW=500 RGB=1000 X=2000 Y=2000 R=500 R2=1000 R2C=500 PHI=500 XYM=500 CIR=1 SPIR=999 SPIRC=500 sin=10000"
            << "of 12" << "of 1";
        QTest::newRow("three equal terminals") << "X=1 Y=1 R=1 sin=10000"
                                               << "X=3333 Y=3333 R=3333 CIR=1 sin=10000" << "of 4" << "of 1";
        QTest::newRow("terminals twice 10000") << "X=4000 Y=4000 R=4000 R2=4000 CIR=4000 sin=10000"
                                               << "X=2000 Y=2000 R=2000 R2=2000 CIR=2000 sin=10000" << "of 5" << "of 1";
        QTest::newRow("3000, 3000 and 4000 stay") << "X=3000 Y=3000 R2=4000 sin=10000"
                                                  << "X=3000 Y=3000 R2=4000 sin=10000" << "of 3" << "of 1";
        QTest::newRow("three equal functions") << "X=10000 sin=7 plus=7 rgb=7"
                                               << "X=10000 sin=3333 plus=3333 rgb=3333 if3=1" << "of 1" << "of 4";
        QTest::newRow("functions short, if3 not 0") << "X=10000 sin=3000 if3=3000"
                                                    << "X=10000 sin=5000 if3=5000" << "of 1" << "of 2";
        QTest::newRow("both groups off") << "PIC=3 CIR=1 cross=1 curt=2"
                                         << "PIC=7500 CIR=2500 curt=6666 cross=3333 if3=1" << "of 2" << "of 3";
    }

    void applyRescales()
    {
        QFETCH(QString, weights);
        QFETCH(QString, expected);
        QFETCH(QString, terminalsOf);
        QFETCH(QString, functionsOf);
        DialogRig rig;
        rig.Open();
        SetWeights(rig, weights);
        rig.Click(randomcontrol::kApply);
        QCOMPARE(rig.MessageTexts(), QStringList());
        QCOMPARE(ShownWeights(rig), Normalised(expected));
        QCOMPARE(rig.Text(randomcontrol::kTerminalOf), terminalsOf);
        QCOMPARE(rig.Text(randomcontrol::kFunctionOf), functionsOf);
        QVERIFY(rig.IsOpen());
    }

    // A count above the kinds in use is lowered to their number, at Apply and at OK.
    void countLoweredToKindsInUse_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Apply") << randomcontrol::kApply;
        QTest::newRow("OK") << randomcontrol::kOk;
    }

    void countLoweredToKindsInUse()
    {
        QFETCH(QString, button);
        DialogRig rig;
        rig.Open();
        SetWeights(rig, QStringLiteral("X=3000 Y=3000 R2=4000 sin=5000 cos=5000"));
        rig.dialog->ControlAs<QCheckBox>(randomcontrol::kTerminalRandom)->click();
        rig.dialog->ControlAs<QCheckBox>(randomcontrol::kFunctionRandom)->click();
        rig.Field(randomcontrol::kTerminalCount)->setText(QStringLiteral("5"));
        rig.Field(randomcontrol::kFunctionCount)->setText(QStringLiteral("20"));
        rig.Click(qPrintable(button));
        QCOMPARE(rig.MessageTexts(), QStringList());
        if (button == QLatin1String(randomcontrol::kOk)) {
            QVERIFY(!rig.IsOpen());
            QCOMPARE(rig.Generation().NumConsts, 3);
            QCOMPARE(rig.Generation().NumFuncs, 2);
            QCOMPARE(rig.Generation().UseRandConst, 0);
            QCOMPARE(rig.Store().ReadInt(kProb, "NumConsts", -1), 3);
            QCOMPARE(rig.Store().ReadInt(kProb, "UseRandFunc", -1), 0);
        } else {
            QCOMPARE(rig.Text(randomcontrol::kTerminalOf), QStringLiteral("of 3"));
            QCOMPARE(rig.Field(randomcontrol::kTerminalCount)->text(), QStringLiteral("3"));
            QCOMPARE(rig.Field(randomcontrol::kFunctionCount)->text(), QStringLiteral("2"));
        }
    }

    // With every function at 0 no count can be right: Apply and OK both refuse the function
    // count, with the range 1 to 0, and nothing is taken over.
    void allFunctionsZero_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Apply") << randomcontrol::kApply;
        QTest::newRow("OK") << randomcontrol::kOk;
    }

    void allFunctionsZero()
    {
        QFETCH(QString, button);
        DialogRig rig;
        const GenerationSettings before = rig.Generation();
        rig.Open();
        rig.dialog->ControlAs<QCheckBox>(randomcontrol::kFunctionRandom)->click();
        SetWeights(rig, QStringLiteral("X=5000 Y=5000"));
        rig.Click(qPrintable(button));
        QCOMPARE(rig.MessageTexts(), QStringList{QStringLiteral("Enter an integer between 1 and 0.")});
        QCOMPARE(rig.desktop.ui.messages.front().caption, QStringLiteral("Tesu"));
        QVERIFY(rig.IsOpen());
        QCOMPARE(rig.dialog->focusWidget(), static_cast<QWidget*>(rig.Field(randomcontrol::kFunctionCount)));
        QCOMPARE(rig.Text(randomcontrol::kFunctionOf), QStringLiteral("of 0"));
        QCOMPARE(CompareSettings(rig.Generation(), before), QString());
        QCOMPARE(rig.Store().ReadInt(kProb, "Maxlevel", -1), -1);
    }

    // "Maximum level" below "Start terminating at level" on OK: the latter comes down to it,
    // takes the focus with its text selected, and the dialog stays; the next OK confirms.
    void levelCheckOnOk()
    {
        DialogRig rig;
        const GenerationSettings before = rig.Generation();
        rig.Open();
        rig.Field(randomcontrol::kMaxLevel)->setText(QStringLiteral("5"));
        rig.Field(randomcontrol::kTermLevel)->setText(QStringLiteral("7"));
        rig.Click(randomcontrol::kOk);
        QCOMPARE(rig.MessageTexts(), QStringList());
        QVERIFY(rig.IsOpen());
        QLineEdit* termLevel = rig.Field(randomcontrol::kTermLevel);
        QCOMPARE(termLevel->text(), QStringLiteral("5"));
        QCOMPARE(rig.dialog->focusWidget(), static_cast<QWidget*>(termLevel));
        QCOMPARE(termLevel->selectedText(), QStringLiteral("5"));
        QCOMPARE(CompareSettings(rig.Generation(), before), QString());

        rig.Click(randomcontrol::kOk);
        QVERIFY(!rig.IsOpen());
        QCOMPARE(rig.Generation().Maxlevel, 4);
        QCOMPARE(rig.Generation().Termlevel, 4);
        QCOMPARE(rig.Store().ReadInt(kProb, "Maxlevel", -1), 4);
        QCOMPARE(rig.Store().ReadInt(kProb, "Termlevel", -1), 4);
    }

    // Default over stored settings that differ from it in every value, then OK: the store and
    // the program hold the defaults, levels as the generator counts them.
    void defaultsConfirmed()
    {
        DialogRig rig([](SettingsStore& store) {
            store.WriteInt(kProb, "X", 7000);
            store.WriteInt(kProb, "Sin", 100);
            store.WriteInt(kProb, "Maxlevel", 12);
            store.WriteInt(kProb, "Termlevel", 6);
            store.WriteInt(kProb, "Termprob", 5000);
            store.WriteInt(kProb, "UseRandConst", 0);
            store.WriteInt(kProb, "UseRandFunc", 0);
            store.WriteInt(kProb, "NumConsts", 2);
            store.WriteInt(kProb, "NumFuncs", 3);
            store.WriteInt(kProb, "SkipDull", 1);
        });
        rig.Open();
        QVERIFY(rig.Field(randomcontrol::kTerminalCount)->isEnabled());
        rig.Click(randomcontrol::kDefault);
        QVERIFY(!rig.dialog->ControlAs<QCheckBox>(randomcontrol::kSkipDull)->isChecked());
        QCOMPARE(rig.MessageTexts(), QStringList());
        QCOMPARE(ShownWeights(rig), Normalised(kDefaultWeights));
        QCOMPARE(rig.Field(randomcontrol::kMaxLevel)->text(), QStringLiteral("9"));
        QCOMPARE(rig.Field(randomcontrol::kTermLevel)->text(), QStringLiteral("4"));
        QCOMPARE(rig.Field(randomcontrol::kTermProb)->text(), QStringLiteral("0.2"));
        QCOMPARE(rig.Field(randomcontrol::kTerminalCount)->text(), QStringLiteral("12"));
        QCOMPARE(rig.Text(randomcontrol::kTerminalOf), QStringLiteral("of 12"));
        QCOMPARE(rig.Field(randomcontrol::kFunctionCount)->text(), QStringLiteral("19"));
        QCOMPARE(rig.Text(randomcontrol::kFunctionOf), QStringLiteral("of 19"));
        // The boxes are on again, so the counts are not the user's to set.
        QVERIFY(rig.dialog->ControlAs<QCheckBox>(randomcontrol::kTerminalRandom)->isChecked());
        QVERIFY(!rig.Field(randomcontrol::kTerminalCount)->isEnabled());
        QVERIFY(!rig.Field(randomcontrol::kFunctionCount)->isEnabled());

        rig.Click(randomcontrol::kOk);
        QVERIFY(!rig.IsOpen());
        const std::pair<const char*, int> stored[] = {
            {"Maxlevel", 8}, {"Termlevel", 3}, {"Termprob", 2000}, {"UseRandConst", 1}, {"UseRandFunc", 1},
            {"NumConsts", 12}, {"NumFuncs", 19}, {"X", 2000}, {"Sin", 700}, {"PIC", 0}, {"If3", 700}};
        for (const auto& [name, value] : stored)
            QVERIFY2(rig.Store().ReadInt(kProb, name, -1) == value, name);
        QCOMPARE(rig.Generation().Maxlevel, 8);
        QCOMPARE(rig.Generation().Termprob, 0.2);
        QCOMPARE(rig.Generation().Prob[K_X], 0.2);
    }

    // Black and White: each group's weights of its own, the levels of Default, and the counts'
    // fields following the boxes, which it leaves as they are.
    void blackAndWhite_data()
    {
        QTest::addColumn<bool>("randomOn");
        QTest::newRow("boxes on") << true;
        QTest::newRow("boxes off") << false;
    }

    void blackAndWhite()
    {
        QFETCH(bool, randomOn);
        DialogRig rig([&](SettingsStore& store) {
            store.WriteInt(kProb, "UseRandConst", randomOn ? 1 : 0);
            store.WriteInt(kProb, "UseRandFunc", randomOn ? 1 : 0);
            store.WriteInt(kProb, "Maxlevel", 3);
        });
        rig.Open();
        rig.Field(randomcontrol::kTermProb)->setText(QStringLiteral("0.7"));
        rig.Click(randomcontrol::kBlackAndWhite);
        QCOMPARE(rig.MessageTexts(), QStringList());
        QCOMPARE(ShownWeights(rig),
                 Normalised(QStringLiteral("BW=1000 X=2000 Y=2000 R=500 R2=500 R2C=1000 PHI=1000 SPIR=1000 SPIRC=1000 "
                                           "sin=500 cos=500 exp=500 ln=500 neg=500 curt=1000 cub=1000 plus=500 "
                                           "minus=500 times=500 div1=500 fmod=500 min=1000 max=1000 if=1000")));
        QCOMPARE(rig.Field(randomcontrol::kMaxLevel)->text(), QStringLiteral("9"));
        QCOMPARE(rig.Field(randomcontrol::kTermLevel)->text(), QStringLiteral("4"));
        QCOMPARE(rig.Field(randomcontrol::kTermProb)->text(), QStringLiteral("0.2"));
        QCOMPARE(rig.dialog->ControlAs<QCheckBox>(randomcontrol::kTerminalRandom)->isChecked(), randomOn);
        QCOMPARE(rig.Field(randomcontrol::kTerminalCount)->isEnabled(), !randomOn);
        QCOMPARE(rig.Field(randomcontrol::kFunctionCount)->isEnabled(), !randomOn);
        // The groups already sum to 10000: Apply changes nothing.
        const QString shown = ShownWeights(rig);
        rig.Click(randomcontrol::kApply);
        QCOMPARE(ShownWeights(rig), shown);
    }

    // Each box switches its own count field: on, the generator draws the count itself.
    void boxesSwitchCounts_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("otherCount");
        QTest::newRow("terminals") << randomcontrol::kTerminalRandom << randomcontrol::kTerminalCount
                                   << randomcontrol::kFunctionCount;
        QTest::newRow("functions") << randomcontrol::kFunctionRandom << randomcontrol::kFunctionCount
                                   << randomcontrol::kTerminalCount;
    }

    void boxesSwitchCounts()
    {
        QFETCH(QString, box);
        QFETCH(QString, count);
        QFETCH(QString, otherCount);
        DialogRig rig;
        rig.Open();
        QVERIFY(!rig.Field(qPrintable(count))->isEnabled());
        rig.Click(qPrintable(box));
        QVERIFY(rig.Field(qPrintable(count))->isEnabled());
        QVERIFY(!rig.Field(qPrintable(otherCount))->isEnabled());
        rig.Click(qPrintable(box));
        QVERIFY(!rig.Field(qPrintable(count))->isEnabled());
    }

    // Cancel after Apply: whatever Apply showed, the program and the store keep their values.
    void cancelAfterApply()
    {
        DialogRig rig;
        const GenerationSettings before = rig.Generation();
        rig.Open();
        SetWeights(rig, QStringLiteral("X=1 Y=1 R=1 sin=7 plus=7 rgb=7"));
        rig.Field(randomcontrol::kMaxLevel)->setText(QStringLiteral("3"));
        rig.Field(randomcontrol::kTermLevel)->setText(QStringLiteral("2"));
        rig.Click(randomcontrol::kFunctionRandom);
        rig.Click(randomcontrol::kApply);
        QCOMPARE(rig.MessageTexts(), QStringList());
        QCOMPARE(rig.Weight(K_X)->text(), QStringLiteral("3333"));
        rig.Click(randomcontrol::kCancel);
        QVERIFY(!rig.IsOpen());
        QCOMPARE(CompareSettings(rig.Generation(), before), QString());
        QCOMPARE(rig.Store().ReadInt(kProb, "X", -1), -1);
        QCOMPARE(rig.Store().ReadInt(kProb, "Maxlevel", -1), -1);
        // Opened again, the dialog shows the program's values, not those of the Apply.
        rig.Open();
        QCOMPARE(rig.Weight(K_X)->text(), QStringLiteral("2000"));
        QCOMPARE(rig.Field(randomcontrol::kMaxLevel)->text(), QStringLiteral("9"));
    }

    // A field that cannot be taken: its message with the numbers filled in, the focus on it,
    // its text selected, the dialog open and nothing taken over.
    void validation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString bw = RandomFunctionsDialog::WeightControlName(K_BW);
        const QString sin = RandomFunctionsDialog::WeightControlName(K_SIN);
        const QString pic = RandomFunctionsDialog::WeightControlName(K_PIC);
        QTest::newRow("empty weight") << bw << "" << "Enter a positive integer.";
        QTest::newRow("weight 10001") << sin << "10001" << "Enter an integer between 0 and 10000.";
        QTest::newRow("weight beyond any integer") << pic << "99999999999" << "Enter an integer between 0 and 10000.";
        QTest::newRow("weight with a sign") << bw << "-5" << "Enter a positive integer.";
        QTest::newRow("maximum level 0") << randomcontrol::kMaxLevel << "0" << "Enter an integer between 1 and 20.";
        QTest::newRow("maximum level 21") << randomcontrol::kMaxLevel << "21" << "Enter an integer between 1 and 20.";
        QTest::newRow("empty terminating level") << randomcontrol::kTermLevel << "" << "Enter a positive integer.";
        QTest::newRow("terminating level 21") << randomcontrol::kTermLevel << "21" << "Enter an integer between 1 and 20.";
        QTest::newRow("probability not a number") << randomcontrol::kTermProb << "abc" << "Enter a number.";
        QTest::newRow("empty probability") << randomcontrol::kTermProb << "" << "Enter a number.";
        QTest::newRow("probability above 1") << randomcontrol::kTermProb << "1.5" << "Enter a number between 0 and 1.";
        QTest::newRow("negative probability") << randomcontrol::kTermProb << "-0.1" << "Enter a number between 0 and 1.";
        QTest::newRow("empty count") << randomcontrol::kTerminalCount << "" << "Enter an integer.";
        QTest::newRow("count 0") << randomcontrol::kTerminalCount << "0" << "Enter an integer between 1 and 12.";
    }

    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        for (const char* button : {randomcontrol::kOk, randomcontrol::kApply}) {
            DialogRig rig;
            const GenerationSettings before = rig.Generation();
            rig.Open();
            rig.Click(randomcontrol::kTerminalRandom);   // the count field takes input
            auto* edit = rig.dialog->ControlAs<QLineEdit>(field);
            edit->setText(text);
            rig.Click(button);
            QCOMPARE(rig.MessageTexts(), QStringList{message});
            QCOMPARE(rig.desktop.ui.messages.front().caption, QStringLiteral("Tesu"));
            QVERIFY(rig.IsOpen());
            QCOMPARE(rig.dialog->focusWidget(), static_cast<QWidget*>(edit));
            QCOMPARE(edit->selectedText(), edit->text());
            QCOMPARE(CompareSettings(rig.Generation(), before), QString());
        }
    }

    // Several refused fields: the one met first in the exchange's order speaks ("PHI" before
    // "R2" and "R2C", "PIC" before "SPIR", "cub" before "curt", "max" before "ming" and "maxg").
    void firstRefusedField_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("PHI, R2") << "PHI" << "R2";
        QTest::newRow("PHI, R2C") << "PHI" << "R2C";
        QTest::newRow("PIC, SPIR") << "PIC" << "SPIR";
        QTest::newRow("cub, curt") << "cub" << "curt";
        QTest::newRow("max, ming") << "max" << "ming";
        QTest::newRow("ming, maxg") << "ming" << "maxg";
        QTest::newRow("if3, maximum level") << "if3" << randomcontrol::kMaxLevel;
        QTest::newRow("maximum level, probability") << randomcontrol::kMaxLevel << randomcontrol::kTermProb;
        QTest::newRow("probability, terminating level") << randomcontrol::kTermProb << randomcontrol::kTermLevel;
    }

    void firstRefusedField()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        DialogRig rig;
        rig.Open();
        const auto field = [&](const QString& name) {
            const NodeKind kind = FindKind(name.toStdString());
            return kind >= 0 ? rig.Weight(kind) : rig.Field(qPrintable(name));
        };
        field(second)->setText(QString());
        field(first)->setText(QString());
        rig.Click(randomcontrol::kApply);
        QCOMPARE(rig.desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(rig.dialog->focusWidget(), static_cast<QWidget*>(field(first)));
    }

    // OK on Enter, Cancel on Escape.
    void keys()
    {
        DialogRig rig;
        rig.Open();
        rig.Field(randomcontrol::kMaxLevel)->setText(QStringLiteral("6"));
        QTest::keyClick(rig.Field(randomcontrol::kMaxLevel), Qt::Key_Return);
        QVERIFY(!rig.IsOpen());
        QCOMPARE(rig.Generation().Maxlevel, 5);

        rig.Open();
        rig.Field(randomcontrol::kMaxLevel)->setText(QStringLiteral("2"));
        QTest::keyClick(rig.Field(randomcontrol::kMaxLevel), Qt::Key_Escape);
        QVERIFY(!rig.IsOpen());
        QCOMPARE(rig.Generation().Maxlevel, 5);
    }

    // The weight fields take digits only.
    void weightsTakeDigitsOnly()
    {
        DialogRig rig;
        rig.Open();
        QLineEdit* x = rig.Weight(K_X);
        x->clear();
        QTest::keyClicks(x, QStringLiteral("1a-2.5"));
        QCOMPARE(x->text(), QStringLiteral("125"));
    }

    // Each terminal but "PIC" has a picture beside its field: the engine's render of it.
    void terminalPictures_data()
    {
        QTest::addColumn<int>("kind");
        for (NodeKind kind : {K_X, K_Y, K_R, K_R2, K_PHI, K_XYM, K_CIR})
            QTest::newRow(KindName[kind].data()) << int(kind);
    }

    void terminalPictures()
    {
        QFETCH(int, kind);
        DialogRig rig;
        rig.Open();
        auto* picture = rig.dialog->ControlAs<QLabel>(QStringLiteral("picture_") + QLatin1String(KindName[kind].data()));
        QVERIFY(picture);
        const QImage image = picture->pixmap().toImage();
        ExprNode node{};
        node.kind = kind;
        QCOMPARE(CompareWithRaster(RenderReference(&node, image.width(), image.height(), false), image), QString());
    }

    void everyTerminalButPicHasPicture()
    {
        DialogRig rig;
        rig.Open();
        for (NodeKind kind = 0; kind < kFirstFunction; ++kind) {
            auto* picture =
                rig.dialog->ControlAs<QLabel>(QStringLiteral("picture_") + QLatin1String(KindName[kind].data()));
            QVERIFY2((picture != nullptr) == (kind != K_PIC), KindName[kind].data());
            if (picture)
                QVERIFY2(!picture->pixmap().isNull(), KindName[kind].data());
        }
    }

    // Every control that takes input or acts explains itself (What's This); no two weight fields
    // of a group say the same.
    void controlsExplainThemselves()
    {
        DialogRig rig;
        rig.Open();
        QStringList names = {randomcontrol::kTerminalCount, randomcontrol::kTerminalRandom, randomcontrol::kFunctionCount,
                             randomcontrol::kFunctionRandom, randomcontrol::kMaxLevel,      randomcontrol::kTermLevel,
                             randomcontrol::kTermProb,      randomcontrol::kApply,         randomcontrol::kDefault,
                             randomcontrol::kBlackAndWhite, randomcontrol::kPreview,       randomcontrol::kAnotherTree};
        for (NodeKind kind = 0; kind < kKindCount; ++kind)
            if (kind != kKindId)
                names << RandomFunctionsDialog::WeightControlName(kind);
        QSet<QString> texts;
        for (const QString& name : names) {
            QWidget* control = rig.dialog->Control(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(!control->whatsThis().isEmpty(), qPrintable(name));
            QVERIFY2(!texts.contains(control->whatsThis()), qPrintable(name));
            texts.insert(control->whatsThis());
        }
        QVERIFY(rig.dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    }

    // "Skip dull pictures" shows what the store holds, is kept with the generation settings on
    // OK, and then New Random passes over a dull first draw and says so.
    void skipDullPictures_data()
    {
        QTest::addColumn<int>("stored");   // -1: nothing stored
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing stored") << -1 << false;
        QTest::newRow("off") << 0 << false;
        QTest::newRow("on") << 1 << true;
    }

    void skipDullPictures()
    {
        QFETCH(int, stored);
        QFETCH(bool, shown);
        DialogRig rig([&](SettingsStore& store) {
            if (stored >= 0)
                store.WriteInt(kProb, "SkipDull", stored);
        });
        rig.Open();
        auto* box = rig.dialog->ControlAs<QCheckBox>(QString::fromLatin1(randomcontrol::kSkipDull));
        QCOMPARE(box->isChecked(), shown);
        QCOMPARE(rig.Generation().SkipDull, shown);
        if (!shown)
            box->click();
        rig.Click(randomcontrol::kOk);
        QVERIFY(!rig.IsOpen());
        QVERIFY(rig.Generation().SkipDull);
        QCOMPARE(rig.Store().ReadInt(kProb, "SkipDull", -1), 1);

        // A seed whose first draw is dull: New Random shows a later, lively draw.
        std::uint32_t seed = 0;
        RandomDraw expected;
        for (std::uint32_t candidate = 1; candidate < 1000 && expected.skipped == 0; ++candidate) {
            Random15 random(candidate);
            Expression expression({nullptr, nullptr, &rig.Generation(), &random});
            expected = GenerateSkippingDull(expression, std::string(), true, nullptr);
            seed = candidate;
        }
        QVERIFY(expected.skipped > 0);
        rig.desktop.App().Random().Seed(seed);
        rig.desktop.Window().Trigger(command::kNewRandom);
        Document* document = rig.desktop.ActiveDocument();
        QVERIFY(document);
        QCOMPARE(ExpressionText(document->Tree()), expected.text);
        QCOMPARE(document->SkippedDullPictures(), expected.skipped);
        QCOMPARE(rig.desktop.Window().statusBar()->currentMessage(),
                 QStringLiteral("Dull pictures skipped: %1").arg(expected.skipped));
        QVERIFY(rig.desktop.WaitForViews());
    }

    // F1 opens the guide's section on these settings beside the dialog.
    void f1OpensItsHelpPage()
    {
        DialogRig rig;
        rig.Open();
        QApplication::setActiveWindow(rig.dialog);
        QVERIFY(QTest::qWaitForWindowActive(rig.dialog));
        QVERIFY(!OpenDialogHelp(*rig.dialog));
        QTest::keyClick(rig.Field(randomcontrol::kMaxLevel), Qt::Key_F1);
        HelpWindow* help = OpenDialogHelp(*rig.dialog);
        QVERIFY(help);
        QCOMPARE(help->Browser()->source(), HelpPageUrl(QStringLiteral("generating.html#random-functions")));
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Skip dull pictures")));
        QVERIFY(rig.IsOpen());
    }
};

QTEST_MAIN(RandomFunctionsTest)
#include "randomfunctions_widgettest.moc"
