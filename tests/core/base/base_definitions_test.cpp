/*
 * Checks the basic helpers of the program: the program folder, the switchable clock, the help
 * hook, the exceptions, and the object and string lists. The list tests are mainly about
 * ownership: they fill lists with objects that count their own destruction and compare the count
 * after each step, so both a leak and a double release change the number. The environment, the
 * clock and the help hook are shared by the whole process, so the tests that change them put them
 * back.
 */
#include "core/base/base_definitions.h"
#include "core/base/exceptions.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using tnk::test::TempHome;

namespace {

// Counts its destructions, so that tests see each object freed exactly once.
class Tracked : public TtnkString {
public:
    // The counter belongs to the test and has to outlive the object, so the tests declare it
    // before the lists.
    Tracked(const QString &name, int *freed) : TtnkString(name), m_freed(freed) {}
    ~Tracked() override { ++*m_freed; }

private:
    int *m_freed;
};

// Gives a readable text for a null pointer or another type of object too, so a wrong result fails
// the comparison instead of crashing the test.
QString text(TTKObject *object)
{
    auto *s = dynamic_cast<TtnkString *>(object);
    return s ? s->GetText() : QStringLiteral("<none>");
}

// Puts an environment variable back as it was when the guard was made. Whether it was set is kept
// separately, because an unset variable and an empty one both read as an empty value.
class EnvGuard {
public:
    explicit EnvGuard(const char *name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

TEST(ProgramDir, FollowsTheEnvironmentAndCreatesTheFolder)
{
    // Declared before the temporary home, so the guards are destroyed after it and have the last
    // word on these variables.
    EnvGuard home("HOME"), xdg("XDG_DATA_HOME"), tarnwick("TARNWICK_HOME");
    TempHome temp;
    EXPECT_EQ(ProgramDir(), QDir(temp.path()).absolutePath() + "/");

    qputenv("TARNWICK_HOME", temp.file("nested/home").toUtf8());
    // Two levels are missing here, and asking for the folder has to create both.
    EXPECT_EQ(ProgramDir(), temp.file("nested/home") + "/");
    EXPECT_TRUE(QFileInfo(temp.file("nested/home")).isDir());

    // Each variable is removed before the next one is tried, so that it can no longer supply the
    // path.
    qunsetenv("TARNWICK_HOME");
    qputenv("XDG_DATA_HOME", temp.file("xdg").toUtf8());
    EXPECT_EQ(ProgramDir(), temp.file("xdg/tarnwick/"));
    EXPECT_TRUE(QFileInfo(temp.file("xdg/tarnwick")).isDir());

    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", temp.file("user").toUtf8());
    EXPECT_EQ(ProgramDir(), temp.file("user/.local/share/tarnwick/"));
    EXPECT_TRUE(QFileInfo(temp.file("user/.local/share/tarnwick")).isDir());
}

TEST(Clock, SimulatedTimeWhileTheSwitchIsOn)
{
    const QDateTime simulated(QDate(2000, 1, 1), QTime(12, 0));
    DateTimeSimulation().Value = simulated;
    DateTimeSimulation().Active = true;
    EXPECT_EQ(CurrentDateTime(), simulated);
    // The switch is global, so it is turned off here for the checks below and for later tests.
    DateTimeSimulation().Active = false;
    // The clock is read between two readings of the system time, so the check needs no tolerance
    // however slowly the test runs.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = CurrentDateTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

TEST(HelpTopic, GoesToTheRegisteredViewerAndIsSilentWithout)
{
    ShowHelpTopic("Features/Date and Time Simulation.htm"); // no viewer: nothing happens
    QStringList shown;
    SetHelpViewerHook([&](const QString &topic) { shown << topic; });
    ShowHelpTopic("Features/Date and Time Simulation.htm");
    // The hook writes into a local list by reference, so it has to be gone before the test ends.
    // The topic shown afterwards must not be recorded.
    SetHelpViewerHook(nullptr);
    ShowHelpTopic("ignored.htm");
    EXPECT_EQ(shown, QStringList{"Features/Date and Time Simulation.htm"});
}

TEST(Exceptions, CarryTheirMessage)
{
    try {
        // This handler comes first so that it would catch the error if TNKInputError were derived
        // from TNKException.
        throw TNKInputError(QString::fromUtf8("Feld darf nicht leer sein – QRG"));
    } catch (const TNKException &) {
        FAIL() << "an input error is no internal error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QString::fromUtf8("Feld darf nicht leer sein – QRG"));
        // The cast is valid because the object thrown above is a TNKInputError.
        EXPECT_EQ(static_cast<const TNKInputError &>(e).Message(),
                  QString::fromUtf8("Feld darf nicht leer sein – QRG"));
    }
    EXPECT_EQ(TNKException("Database may be corrupted").Message(), "Database may be corrupted");
}

TEST(ItemObjects, TextAndId)
{
    TtnkString s("Hamburg");
    s.SetText("Bremen");
    EXPECT_EQ(s.GetText(), "Bremen");
    TtnkID id(-42);
    EXPECT_EQ(TtnkID::GetID(&id), -42);
    // An object of another type and a null pointer both give 0, so an id of 0 cannot be told apart
    // from no id.
    EXPECT_EQ(TtnkID::GetID(&s), 0);
    EXPECT_EQ(TtnkID::GetID(nullptr), 0);
}

// ---------------------------------------------------------------------------
// TTKList

TEST(TTKList, EmptyListGivesNoneEverywhere)
{
    TTKList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Prev(), nullptr);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.Cursor(), 0);
}

TEST(TTKList, CursorWalksAndClamps)
{
    int freed = 0;
    TTKCollection list;
    for (const char *name : {"A", "B", "C"})
        list.Add(new Tracked(name, &freed));

    EXPECT_EQ(text(list.First()), "A");
    EXPECT_EQ(text(list.Next()), "B");
    EXPECT_EQ(text(list.Next()), "C");
    // Stepping past the end returns null but leaves the cursor on the last object, so Current
    // still gives C.
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(text(list.Current()), "C");
    // A position out of range also returns null, yet the cursor moves to the nearest end: -5 leads
    // to 0, and 7 further down to 2.
    EXPECT_EQ(list.GoTo(-5), nullptr);
    EXPECT_EQ(list.Cursor(), 0);
    EXPECT_EQ(text(list.Current()), "A");
    EXPECT_EQ(list.Prev(), nullptr);
    EXPECT_EQ(list.Cursor(), 0);
    EXPECT_EQ(text(list.Last()), "C");
    EXPECT_EQ(text(list.Prev()), "B");
    EXPECT_EQ(list.GoTo(7), nullptr);
    EXPECT_EQ(list.Cursor(), 2);

    // The usual loop over a list. It ends on the null from Next, which leaves the cursor on the
    // last object, at 2.
    QStringList visited;
    for (TTKObject *o = list.First(); o; o = list.Next())
        visited << text(o);
    EXPECT_EQ(visited, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(list.Cursor(), 2);
    EXPECT_EQ(freed, 0);
}

TEST(TTKList, FreesOnlyOnRequest)
{
    int freed = 0;
    // Lives on the stack, so no list may ever delete it.
    Tracked outside("outside", &freed);
    auto *a = new Tracked("A", &freed);
    auto *b = new Tracked("B", &freed);
    auto *c = new Tracked("C", &freed);
    {
        TTKList list;
        list.Add(a);
        list.Add(b);
        list.Add(c);
        EXPECT_EQ(list.FreeObject(&outside), -1);
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list.FreeObject(b), 1);
        EXPECT_EQ(freed, 1);
        // Removing B moved C up from index 2 to 1, and the call returns the index at which the
        // object was found.
        EXPECT_EQ(list.Remove(c), 1); // removed, not freed
        EXPECT_EQ(freed, 1);
        // C goes back into the list so that clearing frees it together with A, which raises the
        // count from 1 to 3.
        list.Add(c);
        list.FreeAndClear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(freed, 3);
        // Left in the list on purpose: if the list's destructor deleted its objects, the count
        // would rise above 3.
        list.Add(&outside);
    } // a plain list frees nothing when it goes
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(outside.GetText(), "outside");
}

TEST(TTKCollection, FreesItsObjectsWhenDestroyed)
{
    int freed = 0;
    {
        TTKCollection collection;
        for (int i = 0; i < 4; ++i)
            collection.Add(new Tracked(QString::number(i), &freed));
        collection.FreeObject(collection[0]);
        EXPECT_EQ(freed, 1);
    }
    // One object was freed by hand and three by the destructor; a fifth count would mean that the
    // first was freed twice.
    EXPECT_EQ(freed, 4);
}

// ---------------------------------------------------------------------------
// TTKStringlist

TEST(TTKStringlist, ClearAndDestructionFreeEachObjectOnce)
{
    int freed = 0;
    {
        TTKStringlist list;
        list.AddObject("one", new Tracked("1", &freed));
        // An entry without an object must neither disturb the clearing nor change the count.
        list.Add("no object");
        list.AddObject("two", new Tracked("2", &freed));
        list.Clear();
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(list.Count(), 0);
        list.Clear();
        EXPECT_EQ(freed, 2);
        list.AddObject("three", new Tracked("3", &freed));
    }
    EXPECT_EQ(freed, 3);
}

TEST(TTKStringlist, LookupsNamesAndSorting)
{
    int freed = 0;
    TTKStringlist list;
    list.Add("Call=DL1ABC");
    list.Add("Name=Jürgen");
    // The search ignores case, for the umlaut as well.
    EXPECT_EQ(list.IndexOf("name=jürgen"), 1);
    EXPECT_EQ(list.Values("CALL"), "DL1ABC");
    EXPECT_EQ(list.Names(1), "Name");
    // An existing name is found whatever its case, but the whole entry is rewritten, so the new
    // spelling of the name stays. A name not yet there is appended, as QTH shows.
    list.SetValue("call", "DK0XYZ");
    EXPECT_EQ(list.Strings(0), "call=DK0XYZ");
    list.SetValue("QTH", "Köln");
    EXPECT_EQ(list.Count(), 3);

    TTKStringlist sorted;
    sorted.SetSorted(true);
    // Kept in a variable to show that the object moves with its text: it is added at index 0 and
    // stands at 1 once Alpha has been sorted in before it.
    auto *b = new Tracked("b", &freed);
    sorted.AddObject("beta", b);
    sorted.AddObject("Alpha", new Tracked("a", &freed));
    sorted.Add("gamma");
    EXPECT_EQ(sorted.ToStringList(), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(sorted.Objects(1), b);
    EXPECT_EQ(sorted.IndexOfObject(b), 1);
    EXPECT_EQ(sorted.CommaText(), "Alpha,beta,gamma");
    sorted.Add("with blank");
    EXPECT_EQ(sorted.CommaText(), "Alpha,beta,gamma,\"with blank\"");

    TTKStringlist fromText;
    // Both kinds of line end separate entries and the blank line is kept, but the final line end
    // adds no further entry. Writing the text out ends each entry with a plain line feed.
    fromText.SetText("a\r\nb\n\nc\n");
    EXPECT_EQ(fromText.ToStringList(), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(fromText.Text(), "a\nb\n\nc\n");
}
