// The byte string, the growable arrays and the lists walked from their head.
#include <gtest/gtest.h>

#include <string>

#include "platform/Collections.h"
#include "platform/String.h"

namespace {

// Exercises the string, the growable arrays and the linked lists through their public calls. The
// string cases centre on the stored length, which counts zero bytes, and the array cases on
// growth, gaps and copies. The list cases walk from the head with a position that GetNext moves
// on, and show that a list of object pointers leaves deletion to its user. Each test builds its
// own objects, so none depends on another.
TEST(CStringTest, FormatReplacesTheTextAndKeepsEveryByte)
{
    CString text("old contents");
    text.Format("%s=%d;%.2X", "rate", 38400, 0x1B);
    EXPECT_EQ(text, "rate=38400;1B");

    // 5000 characters plus two brackets give length 5002, with the closing bracket at index 5001.
    // The size shows that long results are not cut off.
    const std::string longText(5000, 'x');
    text.Format("[%s]", longText.c_str());
    EXPECT_EQ(text.GetLength(), 5002);
    EXPECT_EQ(text.GetAt(5001), ']');

    text.Format("%c", '\0'); // a zero byte is part of the result
    EXPECT_EQ(text.GetLength(), 1);
    EXPECT_EQ(text.GetAt(0), '\0');

    text.Format("%s", "");
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CStringTest, TheLengthIsTheStringsOwnZeroBytesIncluded)
{
    // The explicit length is needed: read as a plain C string, the literal would end after "a".
    CString binary("a\0b", 3);
    EXPECT_EQ(binary.GetLength(), 3);
    EXPECT_EQ(binary.GetAt(1), '\0');
    binary += '\0';
    binary += static_cast<char>(0xFF);
    EXPECT_EQ(binary.GetLength(), 5);
    EXPECT_EQ(binary.Str(), std::string("a\0b\0\xFF", 5));
    // The zero-terminated view stops at the first zero byte.
    EXPECT_STREQ(static_cast<const char*>(binary), "a");

    // 5 bytes plus 2 give 7, although both operands contain zero bytes.
    CString joined = binary + CString("\0z", 2);
    EXPECT_EQ(joined.GetLength(), 7);
    EXPECT_FALSE(joined == binary);
}

TEST(CStringTest, IndexedSetAppendAndEmpty)
{
    CString text("abc");
    text.SetAt(1, 'X');
    text.SetAt(2, '\0');
    // Writing a zero byte does not shorten the string, so the next append lands at index 3.
    EXPECT_EQ(text.Str(), std::string("aX\0", 3));
    text += "de";
    // The cast selects the pointer overload. Appending null adds nothing: 3 bytes plus "de" stay
    // at 5.
    text += static_cast<const char*>(nullptr);
    EXPECT_EQ(text.GetLength(), 5);
    EXPECT_EQ(text[3], 'd');
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString() == "");
}

TEST(ArrayTest, SetAtGrowFillsTheGapWithZeros)
{
    CUIntArray values;
    // Index 3 in an empty array gives size 4, with indexes 0 to 2 filled with zeros.
    values.SetAtGrow(3, 9);
    EXPECT_EQ(values.GetSize(), 4);
    EXPECT_EQ(values.Items(), (std::vector<UINT>{0, 0, 0, 9}));
    values.SetAtGrow(-1, 8); // nothing before the start to write
    EXPECT_EQ(values.GetSize(), 4);
    values.SetAtGrow(1, 5); // within the array: no growth
    EXPECT_EQ(values.GetSize(), 4);
    EXPECT_EQ(values[1], 5u);
    // Add returns the index of the new element: 4, which makes the size 5.
    EXPECT_EQ(values.Add(7), 4);
    values.SetAt(0, 2);
    EXPECT_EQ(values.GetAt(0), 2u);

    CUIntArray copy;
    copy.Copy(values);
    // Emptying the source must leave the copy with its five elements.
    values.RemoveAll();
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_EQ(copy.GetSize(), 5);
    copy.SetSize(2);
    EXPECT_EQ(copy.Items(), (std::vector<UINT>{2, 5}));
    // A negative size empties the array.
    copy.SetSize(-1);
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(ArrayTest, StringArrayHoldsCopies)
{
    CStringArray lines;
    CString line("first");
    lines.Add(line);
    // Changes the caller's string after the Add; the stored element must still read "first".
    line.SetAt(0, 'F');
    lines.SetAtGrow(2, "third");
    EXPECT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(lines[0], "first");
    EXPECT_TRUE(lines[1].IsEmpty());
    EXPECT_EQ(lines[2], "third");
}

// Counts destructor calls in an int that belongs to the test. The counter is held by reference, so
// it must be declared before the objects and outlive them.
class CCounted : public CObject {
public:
    CCounted(int id, int& deleted) : m_nId(id), m_nDeleted(deleted) {}
    ~CCounted() override { ++m_nDeleted; }
    int m_nId;
    int& m_nDeleted;
};

TEST(ObListTest, WalkedFromTheHeadInOrderWithoutOwningTheElements)
{
    int deleted = 0;
    CCounted a(1, deleted), b(2, deleted), c(3, deleted), z(0, deleted);
    {
        CObList list;
        EXPECT_EQ(list.GetHeadPosition(), nullptr);
        list.AddTail(&a);
        list.AddTail(&b);
        list.AddTail(&c);
        list.AddHead(&z);
        EXPECT_EQ(list.GetCount(), 4);
        std::vector<int> walked;
        // GetNext returns the element at pos and then advances pos, which becomes null after the
        // tail and ends the walk.
        POSITION pos = list.GetHeadPosition();
        while (pos) walked.push_back(static_cast<CCounted*>(list.GetNext(pos))->m_nId);
        EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(list.GetHead(), &z);
        EXPECT_EQ(list.RemoveHead(), &z);
        EXPECT_EQ(list.GetCount(), 3);
        list.RemoveAll();
        EXPECT_TRUE(list.IsEmpty());
        list.AddTail(&c); // usable again after emptying
        EXPECT_EQ(list.GetHead(), &c);
        // Leaves two elements in the list, so that its destructor runs on a list that is not
        // empty.
        list.AddTail(&a);
    }
    // Read after the list is gone but while the four objects still live, so a count above 0 would
    // mean that the list deleted one.
    EXPECT_EQ(deleted, 0);
}

TEST(ObListTest, RemovingTheLastElementLeavesAUsableList)
{
    CObList list;
    CObject only;
    list.AddTail(&only);
    // Taking out the sole element empties both ends of the list; the AddTail calls below show that
    // it links up correctly again.
    EXPECT_EQ(list.RemoveHead(), &only);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    CObject next;
    list.AddTail(&next);
    list.AddTail(&only);
    POSITION pos = list.GetHeadPosition();
    EXPECT_EQ(list.GetNext(pos), &next);
    EXPECT_EQ(list.GetNext(pos), &only);
    EXPECT_EQ(pos, nullptr);
}

TEST(ObListTest, StringListKeepsItsBlockSize)
{
    CStringList names(10);
    EXPECT_EQ(names.GetBlockSize(), 10);
    names.AddTail("Power");
    names.AddTail("Mute");
    EXPECT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names.GetHead(), "Power");
}

} // namespace
