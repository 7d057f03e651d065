/*
 * Checks that ReadDialogTemplate reports a template's format, style, font fields, items and byte
 * length, and that ReplaceDialogTemplateFont yields exactly the bytes of the same template written
 * with the new font from the start. Extended templates come from DialogTemplateBuilder, and
 * classic ones come from the hand-written ClassicWriter. Each rewrite is compared with a freshly
 * made template and then read back. The tests also cover templates without the set-font style,
 * bytes after the end, truncated input and bad typefaces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/DialogTemplateBuilder.h"
#include "toolkit/DialogTemplateFont.h"

using toolkit::DialogTemplateBuilder;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The set-font style bit: only templates with it carry a point size and typeface after the title.
constexpr std::uint32_t kSetFont = 0x40;

// An extended template with items whose titles and creation data leave
// different paddings between them.
DialogTemplateBuilder ExtendedTemplate() {
    DialogTemplateBuilder builder;
    builder.title = L"Setup";
    builder.pointSize = 8;
    // Weight, italic and charset are non-zero, so a font replacement can be seen to keep them.
    builder.weight = 700;
    builder.italic = 1;
    builder.charset = 204;
    using ControlClass = DialogTemplateBuilder::ControlClass;
    DialogTemplateBuilder::Item text;
    text.style = 0x50000000;
    text.id = 100;
    text.windowClass = ControlClass::Static;
    text.title = L"Abc";
    DialogTemplateBuilder::Item button = text;
    button.id = 1;
    button.windowClass = ControlClass::Button;
    button.title = L"OK";
    // The button has three creation bytes and the other items have none, so the items end at
    // different offsets and need different padding.
    button.creationData = {1, 2, 3};
    DialogTemplateBuilder::Item custom = text;
    custom.id = 101;
    custom.windowClass = L"RICHEDIT50W";
    custom.title = 7;
    builder.items = {text, button, custom};
    return builder;
}

// The classic format, which the builder does not write: DLGTEMPLATE with a
// 16-bit point size and DLGITEMTEMPLATE items on 4-byte offsets.
class ClassicWriter {
public:
    void Word(std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void Dword(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Text(const std::u16string& text) {
        for (const char16_t unit : text) Word(unit);
        Word(0);
    }
    // Pads with zero bytes to a multiple of 4. The buffer starts at the template's first byte, so
    // this aligns offsets within the template.
    void Align() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    Bytes bytes;
};

struct ClassicItem {
    std::uint16_t classAtom;
    std::u16string title;
    Bytes creationData;
};

// pointSize and typeface are written only when style has the set-font bit, so one helper builds
// templates both with and without a font.
Bytes ClassicTemplate(std::uint32_t style, std::uint16_t pointSize, const std::u16string& typeface) {
    const ClassicItem items[] = {
        {0x0082, u"Text", {}},
        {0x0080, u"Go", {9, 8, 7, 6, 5}},
        {0x0081, u"", {}},
    };
    ClassicWriter out;
    out.Dword(style);
    out.Dword(0);  // extended style
    out.Word(static_cast<std::uint16_t>(std::size(items)));
    for (int i = 0; i < 4; ++i) out.Word(10);
    out.Word(0);  // no menu
    out.Word(0);  // standard class
    out.Text(u"Classic");
    if ((style & kSetFont) != 0) {
        out.Word(pointSize);
        out.Text(typeface);
    }
    std::uint16_t id = 10;
    for (const ClassicItem& item : items) {
        // The header is 22 bytes and the title adds 16 more. An 8-point "MS Shell Dlg" then adds 2
        // + 26 bytes and ends at 66, so the first item is padded to 68. "Arial" ends at 52 and
        // needs no padding.
        out.Align();
        out.Dword(0x50000000);
        out.Dword(0);
        for (int i = 0; i < 4; ++i) out.Word(5);
        out.Word(id++);
        // 0xFFFF says the next word is a class atom, not a class name.
        out.Word(0xFFFF);
        out.Word(item.classAtom);
        out.Text(item.title);
        out.Word(static_cast<std::uint16_t>(item.creationData.size()));
        // The "Go" item's five creation bytes end it 35 bytes from its start, so the next Align
        // adds one byte.
        out.bytes.insert(out.bytes.end(), item.creationData.begin(), item.creationData.end());
    }
    return out.bytes;
}

}  // namespace

TEST(DialogTemplateFont, ReadsTheFontAndItemsOfAnExtendedTemplate) {
    const Bytes bytes = ExtendedTemplate().Build();
    const toolkit::DialogTemplateFacts facts = toolkit::ReadDialogTemplate(bytes.data(), bytes.size());
    EXPECT_TRUE(facts.extended);
    EXPECT_EQ(facts.style, DialogTemplateBuilder::kDefaultStyle);
    EXPECT_TRUE(facts.hasFont);
    EXPECT_EQ(facts.pointSize, 8);
    EXPECT_EQ(facts.weight, 700);
    EXPECT_EQ(facts.italic, 1);
    EXPECT_EQ(facts.charset, 204);
    EXPECT_EQ(facts.typeface, L"MS Shell Dlg");
    EXPECT_EQ(facts.itemCount, 3);
    ASSERT_EQ(facts.items.size(), 3u);
    // The first value of every item entry must be a multiple of 4, the alignment that items keep.
    for (const auto& item : facts.items) EXPECT_EQ(item.first % 4, 0u);
    EXPECT_EQ(facts.size, bytes.size());
}

TEST(DialogTemplateFont, ExtendedTemplateGetsTheNewFontAndRealignedItems) {
    // Typefaces whose lengths shift the items by 4, 6, 8 and 18 bytes, so
    // some need padding to come back onto 4-byte offsets.
    const wchar_t* typefaces[] = {L"Segoe UI", L"Arial", L"Tahoma", L"Microsoft Sans Serif", L"X"};
    const DialogTemplateBuilder original = ExtendedTemplate();
    const Bytes bytes = original.Build();
    for (const wchar_t* typeface : typefaces) {
        const Bytes replaced = toolkit::ReplaceDialogTemplateFont(bytes.data(), bytes.size(), typeface, 9);
        // The same template built with that font from the start.
        DialogTemplateBuilder expected = original;
        expected.typeface = typeface;
        expected.pointSize = 9;
        // A byte-for-byte match with a fresh build shows the items were moved and repadded exactly
        // as the builder places them for that typeface length.
        EXPECT_EQ(replaced, expected.Build()) << typeface;

        const toolkit::DialogTemplateFacts facts =
            toolkit::ReadDialogTemplate(replaced.data(), replaced.size());
        EXPECT_EQ(facts.typeface, typeface);
        EXPECT_EQ(facts.pointSize, 9);
        EXPECT_EQ(facts.weight, 700);
        EXPECT_EQ(facts.charset, 204);
        EXPECT_EQ(facts.size, replaced.size());
    }
}

TEST(DialogTemplateFont, ClassicTemplateGetsTheNewFontAndRealignedItems) {
    const std::uint32_t style = 0x80C800C0;  // popup, caption, system menu, modal frame, set-font
    const Bytes bytes = ClassicTemplate(style, 8, u"MS Shell Dlg");
    const toolkit::DialogTemplateFacts original = toolkit::ReadDialogTemplate(bytes.data(), bytes.size());
    EXPECT_FALSE(original.extended);
    EXPECT_EQ(original.style, style);
    EXPECT_TRUE(original.hasFont);
    EXPECT_EQ(original.typeface, L"MS Shell Dlg");
    EXPECT_EQ(original.itemCount, 3);
    EXPECT_EQ(original.size, bytes.size());

    const struct {
        const wchar_t* typeface;
        std::u16string typeface16;
    } cases[] = {{L"Segoe UI", u"Segoe UI"}, {L"Arial", u"Arial"}, {L"Tahoma", u"Tahoma"}};
    for (const auto& c : cases) {
        const Bytes replaced = toolkit::ReplaceDialogTemplateFont(bytes.data(), bytes.size(), c.typeface, 11);
        // "Segoe UI" ends the header at 58 and pads to 60, and "Tahoma" ends at 54 and pads to 56.
        // A match shows the same padding was chosen.
        EXPECT_EQ(replaced, ClassicTemplate(style, 11, c.typeface16)) << c.typeface;
        const toolkit::DialogTemplateFacts facts =
            toolkit::ReadDialogTemplate(replaced.data(), replaced.size());
        EXPECT_EQ(facts.typeface, c.typeface);
        EXPECT_EQ(facts.pointSize, 11);
    }
}

TEST(DialogTemplateFont, TemplatesWithoutSetFontStayUnchanged) {
    DialogTemplateBuilder builder = ExtendedTemplate();
    builder.style &= ~kSetFont;
    const Bytes extended = builder.Build();
    // This is the classic style of the other tests with the set-font bit cleared, so the point
    // size and typeface arguments are not written.
    const Bytes classic = ClassicTemplate(0x80C80080, 0, u"");
    for (const Bytes* bytes : {&extended, &classic}) {
        EXPECT_FALSE(toolkit::ReadDialogTemplate(bytes->data(), bytes->size()).hasFont);
        EXPECT_EQ(toolkit::ReplaceDialogTemplateFont(bytes->data(), bytes->size(), L"Segoe UI", 9), *bytes);
    }
}

TEST(DialogTemplateFont, ReadsOnlyTheTemplateNotWhatFollowsIt) {
    // The system hands over templates without a length: the fields end them.
    Bytes bytes = ExtendedTemplate().Build();
    const std::size_t length = bytes.size();
    bytes.insert(bytes.end(), 64, 0xCC);
    EXPECT_EQ(toolkit::ReadDialogTemplate(bytes.data(), bytes.size()).size, length);
    // The font and point size stay as they were, so the output has the template's own length only
    // if the filler was left out.
    EXPECT_EQ(toolkit::ReplaceDialogTemplateFont(bytes.data(), bytes.size(), L"MS Shell Dlg", 8).size(),
              length);
}

TEST(DialogTemplateFont, TruncatedTemplatesAndBadTypefacesAreRefused) {
    const Bytes extended = ExtendedTemplate().Build();
    const Bytes classic = ClassicTemplate(0x80C800C0, 8, u"MS Shell Dlg");
    for (const Bytes* bytes : {&extended, &classic}) {
        // Every shorter prefix, down to zero bytes, must throw instead of reading past the given
        // length.
        for (std::size_t length = 0; length < bytes->size(); ++length) {
            EXPECT_THROW(toolkit::ReadDialogTemplate(bytes->data(), length), std::invalid_argument) << length;
        }
    }
    EXPECT_THROW(toolkit::ReadDialogTemplate(nullptr, 100), std::invalid_argument);
    // A typeface holding a null character would end early once written as a terminated string, so
    // it is refused.
    EXPECT_THROW(
        toolkit::ReplaceDialogTemplateFont(extended.data(), extended.size(), std::wstring(L"A\0B", 3), 9),
        std::invalid_argument);
}
