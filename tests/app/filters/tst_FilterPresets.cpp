/*
 * Tests saving and loading filter-chain presets through the control's Save button and preset combo
 * box. Each test builds a chain with makeChain and saves it with scripted file-dialog names and
 * message-box buttons. It loads a preset by choosing its combo entry. Results are checked through
 * the kernel's chain (chainTypes), the combo entries and selection, the undo stack, the prompt's
 * recorded questions and the captured error log. Some tests write raw XML into the presets folder
 * and call relist so that the combo lists the new file.
 */
#include "FilterTestSupport.h"
#include "SfFilterPreset.h"
#include "SfGuiImageFilter.h"
#include "TestSupport.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

using namespace FilterTest;

class FilterPresets : public ChainTest
{
protected:
    QString folder() const { return SfFilterPreset::folder(); }
    QString presetPath(const QString& aName) const { return folder() + QLatin1Char('/') + aName; }

    void writePreset(const QString& aFile, const QByteArray& aBytes)
    {
        // The folder may not exist yet, as the first test shows, so it is created before writing.
        // A failed ASSERT returns from this helper only.
        QDir().mkpath(folder());
        QFile file(presetPath(aFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aBytes);
    }
    QByteArray contentOf(const QString& aPath)
    {
        QFile file(aPath);
        // Returns empty bytes when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // "Save..." with the given answers to the file dialog and the message boxes.
    void save(const QStringList& aNames, const QList<QMessageBox::StandardButton>& aButtons = {})
    {
        // Answers are queued before the click because the dialogs and message boxes are asked
        // while the click is being handled.
        prompt.theSaveAnswers = aNames;
        prompt.theAnswers = aButtons;
        QTest::mouseClick(control->thePBSave, Qt::LeftButton);
    }
    // The user chooses aName in the combo box.
    void choose(const QString& aName)
    {
        const int index = control->theCBPreset->findText(aName);
        ASSERT_GE(index, 0) << aName.toStdString();
        control->theCBPreset->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt emits only for user interaction,
        // so the signal is emitted by hand to act like the user's choice.
        emit control->theCBPreset->activated(index);
    }
    QStringList entries() const
    {
        QStringList names;
        for (int i = 0; i < control->theCBPreset->count(); ++i)
            names << control->theCBPreset->itemText(i);
        return names;
    }
    QString current() const { return control->theCBPreset->currentText(); }

    // Lists the files of the presets folder anew, as a save does.
    void relist()
    {
        // Removing the old relist.fset first keeps the save from hitting the overwrite question.
        // The save itself adds an entry "relist".
        QFile::remove(presetPath(QStringLiteral("relist.fset")));
        save({presetPath(QStringLiteral("relist"))});
    }
};

TEST_F(FilterPresets, withoutAPresetsFolderOnlyCurrentIsListedAndChoosingItDoesNothing)
{
    EXPECT_FALSE(QDir(folder()).exists());
    EXPECT_EQ(entries(), QStringList({"Current"}));
    makeChain({kBlur});
    const int steps = stack.count();
    // Choosing "Current" pushes no undo step and asks the user nothing.
    choose(QStringLiteral("Current"));
    EXPECT_EQ(stack.count(), steps);
    EXPECT_TRUE(prompt.theAsked.isEmpty());
}

TEST_F(FilterPresets, aSavedChainLoadsBackInOrderWithItsKeyFramesAsOneStep)
{
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    makeChain({kEdges, kBlur});
    // Animation is switched on for Blur's object, then two keyframes are set: on at frame 0 and
    // off at frame 5.
    stack.push(new CmdSwitchAnimation(kBlur, 1, true));
    const VnKernelObjectDataDescr* descr = kernel->getDataDescriptor(kBlur);
    for (const auto& [frame, on] : {std::pair<qint64, bool>{0, true}, {5, false}}) {
        VnParamKeyframeVector values = descr->createKeyframeVector();
        descr->setKeyframe(values, "on", frame, on);
        stack.push(new CmdChangeObject(kBlur, 1, values, false));
    }
    const VnKernelObjectData* saved = kernel->getObject(kBlur, 1);
    const QList<qint64> frames = saved->getKeyframedFrames();
    ASSERT_EQ(frames, QList<qint64>({0, 5}));
    const QVariant before = descr->getValue(saved->getKeyframesAt(0), "on");
    const QVariant at5 = descr->getValue(saved->getKeyframesAt(5), "on");

    // A name without an extension is saved as pair.fset. The dialog record shows the caption, a
    // start path of folder + "/.fset" and the file filter.
    save({presetPath(QStringLiteral("pair"))});
    EXPECT_EQ(prompt.theSaveDialogs,
              QStringList({"Save filter preset|" + folder() + "/.fset|Filter preset file (*.fset)"}));
    EXPECT_TRUE(QFile::exists(presetPath(QStringLiteral("pair.fset"))));
    EXPECT_EQ(entries(), QStringList({"Current", "pair"}));
    EXPECT_EQ(current(), QStringLiteral("pair"));

    // Adding a filter moves the combo selection from "pair" back to "Current".
    makeChain({kContrast});
    EXPECT_EQ(current(), QStringLiteral("Current"));
    const int steps = stack.count();
    // Loading replaces Edges, Blur, Contrast with Edges, Blur as a single "Change filter set" undo
    // step.
    choose(QStringLiteral("pair"));
    EXPECT_EQ(chainTypes(), QList<int>({kEdges, kBlur}));
    EXPECT_EQ(editor()->count(), 2);
    const VnImageFilter* blur = kernel->getImageFilterPipe()->getFilter(1);
    // The loaded object is found through the new filter's own index rather than by assuming the
    // saved one.
    const VnKernelObjectData* loaded = kernel->getObject(kBlur, blur->getFilterIndex());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isAnimated());
    EXPECT_EQ(loaded->getKeyframedFrames(), frames);
    EXPECT_EQ(descr->getValue(loaded->getKeyframesAt(0), "on"), before);
    EXPECT_EQ(descr->getValue(loaded->getKeyframesAt(5), "on"), at5);
    ASSERT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.text(steps), QStringLiteral("Change filter set"));
    EXPECT_EQ(current(), QStringLiteral("pair"));

    // One undo brings back the whole three-filter chain that existed before loading.
    stack.undo();
    EXPECT_EQ(chainTypes(), QList<int>({kEdges, kBlur, kContrast}));
    EXPECT_EQ(editor()->count(), 3);
}

TEST_F(FilterPresets, theDocumentOrderDecidesAndWhatHasNoKnownTypeIsSkipped)
{
    makeChain({kBlur});
    // The order comes from the XML and Pos is ignored: Contrast (Pos 9) comes before Edges (Pos
    // 0). The comment node, the non-numeric type, the missing type and the unregistered 4242 are
    // all skipped without a question to the user.
    writePreset(QStringLiteral("mixed.fset"), R"(<!DOCTYPE Filter_preset_doc>
<Filter_preset>
 <Filters>
  <Filter Type="2103" Pos="9" index="4" anim="0"/>
  <!-- a note -->
  <Filter Type="two" Pos="1" index="5" anim="0"/>
  <Filter Pos="2" index="6" anim="0"/>
  <Filter Type="4242" Pos="3" index="7" anim="0"/>
  <Filter Type="2102" Pos="0" index="8" anim="0"/>
 </Filters>
</Filter_preset>
)");
    relist();
    choose(QStringLiteral("mixed"));
    EXPECT_EQ(chainTypes(), QList<int>({kContrast, kEdges}));
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    EXPECT_EQ(current(), QStringLiteral("mixed"));
}

TEST_F(FilterPresets, anEmptyFilterListEmptiesTheChain)
{
    makeChain({kBlur, kEdges});
    // An empty Filters element is a valid preset; it empties the chain, and one undo restores it.
    writePreset(QStringLiteral("none.fset"), "<Filter_preset><Filters/></Filter_preset>");
    relist();
    choose(QStringLiteral("none"));
    EXPECT_TRUE(chainTypes().isEmpty());
    EXPECT_EQ(editor()->count(), 0);
    stack.undo();
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges}));
}

TEST_F(FilterPresets, aFileThatIsNoPresetIsDroppedFromTheListAndTheChainStays)
{
    // Builds kMaxFilters + 1 entries, one more than the limit.
    QByteArray tooMany = "<Filter_preset><Filters>";
    for (int i = 0; i <= SfFilterPreset::kMaxFilters; ++i)
        tooMany += "<Filter Type=\"2101\" index=\"" + QByteArray::number(i + 1) + "\"/>";
    tooMany += "</Filters></Filter_preset>";
    // Every malformed file is refused as "Invalid file" with nothing logged. Only a file that
    // disappears after listing gives "File open error" and one log line. In each case the entry
    // leaves the list, the selection returns to "Current", and the chain and undo stack stay
    // unchanged.
    const struct
    {
        const char* theName;
        QByteArray theBytes;
        const char* theText;
        bool theLogged;
    } cases[] = {
        {"not XML", "a chain of filters, but not a preset", "Invalid file", false},
        {"no Filters element", "<Filter_preset><Filter Type=\"2101\"/></Filter_preset>", "Invalid file", false},
        {"Filters only as text", "<Filter_preset>Filters</Filter_preset>", "Invalid file", false},
        {"too many filters", tooMany, "Invalid file", false},
        {"too large", QByteArray(SfFilterPreset::kMaxBytes + 1, ' '), "Invalid file", false},
        {"gone before it was read", QByteArray(), "File open error", true},
    };
    makeChain({kBlur});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        writePreset(QStringLiteral("bad.fset"), c.theBytes);
        // Relisting first puts "bad" in the combo. For the logged case the file is then deleted,
        // so the combo names a file that no longer exists.
        relist();
        ASSERT_TRUE(entries().contains(QStringLiteral("bad")));
        if (c.theLogged)
            QFile::remove(presetPath(QStringLiteral("bad.fset")));
        prompt.theAsked.clear();
        logged.clear();
        const int steps = stack.count();
        choose(QStringLiteral("bad"));
        EXPECT_EQ(prompt.theAsked, QStringList({QStringLiteral("Load failed|") + c.theText}));
        EXPECT_FALSE(entries().contains(QStringLiteral("bad")));
        EXPECT_EQ(current(), QStringLiteral("Current"));
        EXPECT_EQ(chainTypes(), QList<int>({kBlur}));
        EXPECT_EQ(stack.count(), steps);
        EXPECT_EQ(logged.size(), c.theLogged ? 1 : 0);
        if (c.theLogged) {
            EXPECT_TRUE(logged.value(0).contains(QStringLiteral("File open error.")));
        }
    }
}

TEST_F(FilterPresets, aPresetNamedWithDotsIsListedByItsWholeNameAndLoads)
{
    makeChain({kEdges});
    save({presetPath(QStringLiteral("edges"))});
    // Only the final ".fset" is removed from a name, so x.2.fset is listed as "x.2".
    ASSERT_TRUE(QFile::copy(presetPath(QStringLiteral("edges.fset")), presetPath(QStringLiteral("x.2.fset"))));
    // The chain becomes Edges, Blur, so loading x.2 visibly changes it back to Edges.
    makeChain({kBlur});
    relist();
    ASSERT_TRUE(entries().contains(QStringLiteral("x.2")));
    choose(QStringLiteral("x.2"));
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    EXPECT_EQ(chainTypes(), QList<int>({kEdges}));
    EXPECT_EQ(current(), QStringLiteral("x.2"));
}

TEST_F(FilterPresets, saveNamesGetTheExtensionOrAreRefused)
{
    // Cases: a name without an extension gets ".fset"; "caps.FSET" is refused, so the extension
    // check is case-sensitive, and Abort ends the save. "a.b.fset" is refused, Retry reopens the
    // dialog and "b" is saved. No answer means the dialog was cancelled. A file outside the folder
    // is written, but the combo stays on "Current" because the file is not listed.
    const QString refused = QStringLiteral("Save failed|Unknown file extension. Cannot save preset file.");
    const QString elsewhere = QDir(settings.path()).filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const struct
    {
        const char* theName;
        QStringList theAnswers;
        QList<QMessageBox::StandardButton> theButtons;
        QString theWritten; // empty: nothing
        QStringList theAsked;
        QString theSelected;
    } cases[] = {
        {"no extension", {presetPath("plain")}, {}, presetPath("plain.fset"), {}, "plain"},
        {"capitals, abort", {presetPath("caps.FSET")}, {QMessageBox::Abort}, {}, {refused}, "Current"},
        {"a further dot, retry",
         {presetPath("a.b.fset"), presetPath("b")},
         {QMessageBox::Retry},
         presetPath("b.fset"),
         {refused},
         "b"},
        {"cancelled", {}, {}, {}, {}, "Current"},
        {"outside the presets folder", {elsewhere + "/far"}, {}, elsewhere + "/far.fset", {}, "Current"},
    };
    makeChain({kBlur});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // Returns the combo to "Current" so each case starts without the previous case's
        // selection.
        control->slotFilterPosChangedInKernel();
        prompt.theAsked.clear();
        const QStringList before = QDir(folder()).entryList(QDir::Files);
        save(c.theAnswers, c.theButtons);
        EXPECT_EQ(prompt.theAsked, c.theAsked);
        QStringList after = QDir(folder()).entryList(QDir::Files);
        if (!c.theWritten.isEmpty()) {
            EXPECT_TRUE(QFile::exists(c.theWritten));
            // The expected file is removed from the after-listing so the comparison proves nothing
            // else appeared. For the outside-folder case, removeAll finds nothing in the folder.
            after.removeAll(QFileInfo(c.theWritten).fileName());
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(current(), c.theSelected);
    }
}

TEST_F(FilterPresets, anExistingPresetIsOverwrittenOnlyWhenTheUserSaysSo)
{
    makeChain({kBlur});
    writePreset(QStringLiteral("old.fset"), "<Filter_preset><Filters/></Filter_preset>");
    const QString existing = presetPath(QStringLiteral("old.fset"));
    // No: the dialog comes again, and is cancelled.
    save({existing}, {QMessageBox::No});
    EXPECT_EQ(prompt.theAsked, QStringList({"Save|File exists. Overwrite?"}));
    EXPECT_EQ(prompt.theSaveDialogs.size(), 2);
    EXPECT_EQ(contentOf(existing), QByteArray("<Filter_preset><Filters/></Filter_preset>"));
    save({existing}, {QMessageBox::Yes});
    EXPECT_TRUE(contentOf(existing).contains("Type=\"2101\""));
    EXPECT_EQ(current(), QStringLiteral("old"));
}

TEST_F(FilterPresets, aFailedSaveKeepsTheOldPresetAndListsNothingNew)
{
    makeChain({kBlur, kEdges});
    const QByteArray old = "<Filter_preset><Filters/></Filter_preset>";
    writePreset(QStringLiteral("kept.fset"), old);
    relist();
    const QStringList listed = entries();
    const QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    {
        // Within this scope FileSizeLimit(8) is in force, so both the overwrite and the new save
        // fail with "File too large".
        const TestSupport::FileSizeLimit limit(8);
        save({presetPath(QStringLiteral("kept.fset"))}, {QMessageBox::Yes});
        save({presetPath(QStringLiteral("new"))});
    }
    EXPECT_EQ(contentOf(presetPath(QStringLiteral("kept.fset"))), old);
    // Hidden files are included in both listings, so anything left behind by a failed write would
    // show up.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_EQ(entries(), listed);
    // One log line per failed save; the first names slotPresetSave().
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("slotPresetSave()")));
    // The user is told, with the reason, instead of seeing the dialog close as if it had worked.
    const QStringList told = prompt.theAsked.filter(QStringLiteral("Save failed|"));
    ASSERT_EQ(told.size(), 2);
    for (const QString& text : told) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Save failed|Cannot save preset file.\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
    }
}

TEST_F(FilterPresets, aPresetFolderThatIsReadOnlyIsToldToTheUser)
{
    makeChain({kBlur});
    QDir().mkpath(folder());
    relist();
    const QStringList listed = entries();
    {
        // The ASSERT stops the test where the folder cannot actually be made read-only.
        const TestSupport::ReadOnlyPath locked(folder());
        ASSERT_TRUE(locked.isReadOnly()) << "the folder cannot be made read-only here";
        save({presetPath(QStringLiteral("new"))});
    }
    ASSERT_EQ(prompt.theAsked.size(), 1);
    EXPECT_TRUE(
        prompt.theAsked.first().startsWith(QStringLiteral("Save failed|Cannot save preset file.\nCannot create")))
        << prompt.theAsked.first().toStdString();
    EXPECT_FALSE(QFile::exists(presetPath(QStringLiteral("new.fset"))));
    EXPECT_EQ(entries(), listed);
}

TEST_F(FilterPresets, aChangedFilterShowsCurrentAndAChangedViewObjectDoesNot)
{
    makeChain({kBlur, kEdges});
    save({presetPath(QStringLiteral("one"))});
    ASSERT_EQ(current(), QStringLiteral("one"));
    // A change to a mask object leaves the selected preset in place.
    VnSFSignalCenter::getInstance()->emitSignalObjectChanged(KernelFixtures::MaskType, 1, nullptr);
    EXPECT_EQ(current(), QStringLiteral("one"));
    auto* page = qobject_cast<SfGuiImageFilter*>(editor()->widget(0));
    ASSERT_NE(page, nullptr);
    // Toggling a filter's "on" box marks the chain as changed, so the combo shows "Current".
    QTest::mouseClick(page->theChBFilterOn, Qt::LeftButton);
    EXPECT_EQ(current(), QStringLiteral("Current"));

    // So do an inserted, a moved and a removed filter.
    const std::function<void()> changes[] = {
        [this] { makeChain({kContrast}); },
        [this] {
            auto* last = qobject_cast<SfGuiImageFilter*>(editor()->widget(1));
            last->getManipulator()->moveFilter(last, nullptr);
        },
        [this] {
            auto* first = qobject_cast<SfGuiImageFilter*>(editor()->widget(0));
            first->getManipulator()->removeFilter(first);
        },
    };
    // Each change starts from a freshly loaded "one", so the switch to "Current" is caused by that
    // change alone.
    for (const auto& change : changes) {
        choose(QStringLiteral("one"));
        ASSERT_EQ(current(), QStringLiteral("one"));
        change();
        EXPECT_EQ(current(), QStringLiteral("Current"));
    }
}

} // namespace
