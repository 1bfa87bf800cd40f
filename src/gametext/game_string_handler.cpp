// String fetch: the game asks for string number n; the dictionary's entry "ID=%08Xh" supplies the
// translation, written over the text the game produced.
#include <windows.h>

#include <cwchar>
#include <optional>

#include "gametext/game_text_state.h"
#include "gametext/live_dictionary.h"
#include "gametext/untranslated_capture.h"
#include "hooking/run_handler.h"
#include "text/string_dict.h"

namespace {
struct GameTextObject {
  wchar_t* buffer;  // filled by the game's function, NUL-terminated
};
}  // namespace

void __stdcall GameStringHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    // No object: nothing to translate.
    if (context->ecx == 0) return;

    // The dictionary entry of this string number ("ID=%08Xh"), if any. The dictionary stays alive
    // while this fetch holds it, however long the game's own fetch takes.
    const GameTextContext& game = GameText();
    std::optional<LiveDictionary::Reader> reader;
    if (game.dictionary != nullptr) reader.emplace(*game.dictionary);
    const QXCStringDict* dictionary = reader ? reader->Dictionary() : nullptr;
    const StringEntry* entry = dictionary != nullptr ? dictionary->FindStringNumber(context->args[0]) : nullptr;
    if (entry == nullptr) {
      // No translation: the game's own text, which a translator may want to capture.
      const uint32_t number = context->args[0];
      const uint32_t result = callOriginal();
      auto* text = reinterpret_cast<GameTextObject*>(context->args[1]);
      if (game.capture != nullptr && (result & 0xFF) == 1 && text != nullptr && text->buffer != nullptr) {
        game.capture->Offer(number, text->buffer);
      }
      return;
    }

    // A translation needing as many UTF-16 units as the source text has bytes may not fit the
    //    game's buffer: fetch the long substitute string instead, whose room it then gets.
    const uint32_t requested = context->args[0];
    const int needed = MultiByteToWideChar(CP_UTF8, 0, entry->chi, -1, nullptr, 0);
    if (static_cast<uint32_t>(needed) >= entry->remarkLength) context->args[0] = SubstituteStringId;

    // The game's own fetch; translate only what it reports as fetched. A substitute the game
    // cannot fetch leaves it the string it asked for, in its own words, rather than nothing.
    const uint32_t result = callOriginal();
    auto* text = reinterpret_cast<GameTextObject*>(context->args[1]);
    if ((result & 0xFF) != 1 || text == nullptr || text->buffer == nullptr) {
      if (context->args[0] != requested) {
        context->args[0] = requested;
        callOriginal();
      }
      return;
    }

    // The translation takes the game text's units plus its terminator. One that needs more is
    //    left out, and the game's own text stays readable rather than being blanked; if the
    //    substitute string was fetched for room, the game fetches the string it asked for again.
    const size_t length = std::wcslen(text->buffer);
    if (needed <= 0 || static_cast<size_t>(needed) > length + 1) {
      if (context->args[0] != requested) {
        context->args[0] = requested;
        callOriginal();
      }
      return;
    }
    std::wmemset(text->buffer, 0, length);
    MultiByteToWideChar(CP_UTF8, 0, entry->chi, -1, text->buffer, static_cast<int>(length + 1));
  });
}
