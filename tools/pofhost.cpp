// pofhost: plays the host application. It loads the plug-in library the way
// a host does, asks for its kind, description and filter, gives it a window,
// imports one model and prints what it received.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "host/host_session.h"
#include "poftool/archive/bmp_writer.h"
#include "poftool/i18n/console.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/placeholder_textures.h"
#include "protocol/host_protocol.h"

namespace {

#if defined(_WIN32)
const char kDefaultPlugin[] = "pofimport.dll";
#else
const char kDefaultPlugin[] = "pofimport.so";
#endif

// The lines of data on stdout are what the tests compare: only the usage
// and the errors are messages.
void Usage() {
  WriteText(OutputStream::kErr,
            Format(_("usage: pofhost [options] MODEL.pof\n"
                     "  --plugin PATH   the plug-in library (default: %s beside pofhost)\n"
                     "  --lang en|ru    language of the description and filter (default en), and of pofhost's "
                     "messages (default: the system's)\n"
                     "  --records       print every record received\n"
                     "  --dump-textures DIR  write every received pixel buffer to DIR as a 24-bit .bmp\n"
                     "  --refuse N      answer host message N (e.g. 1246) with 0\n"
                     "  --no-window     import without giving the plug-in a window\n"
                     "Texture images are searched in the current directory.\n"),
                   kDefaultPlugin));
}

std::string BesideProgram(const std::string& argv0, const char* name) {
  std::string dir = argv0;
  size_t slash = dir.find_last_of("/\\");
  if (slash == std::string::npos) return name;
  return dir.substr(0, slash + 1) + name;
}

void PrintIndented(const std::string& text) {
  std::printf("  ");
  for (char c : text) {
    std::putchar(c);
    if (c == '\n') std::printf("  ");
  }
  std::printf("\n");
}

bool IsTextureMessage(uint32_t message) { return message == kTexturesMessage || message == kAnimTexturesMessage; }

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = OpenFile(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Writes what the host received for each texture (and each frame) as a
// bitmap a person can open.
void DumpTextures(const ImportOutcome& outcome, const std::string& folder) {
  for (const Delivery& d : outcome.deliveries) {
    if (!IsTextureMessage(d.message)) continue;
    for (size_t i = 0; i < d.pixels.size(); ++i) {
      for (size_t k = 0; k < d.pixels[i].size(); ++k) {
        int32_t sizeCode;
        if (d.message == kTexturesMessage) {
          sizeCode = RecordAt<TextureRecord>(d, static_cast<int32_t>(i)).sizeCode;
        } else {
          sizeCode = RecordAt<AnimTextureRecord>(d, static_cast<int32_t>(i)).frames[k].sizeCode;
        }
        SizePair size = SizeFromSizeCode(sizeCode);
        std::string name = d.message == kTexturesMessage
                               ? "texture-" + std::to_string(i) + ".bmp"
                               : "animated-" + std::to_string(i) + "-frame-" + std::to_string(k) + ".bmp";
        std::string path = folder + "/" + name;
        // Pixels the host could not copy (no buffer) are written black.
        std::vector<uint8_t> pixels = d.pixels[i][k];
        pixels.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3, 0);
        std::vector<uint8_t> file;
        std::string error;
        if (!MakeBgrBmp(pixels.data(), static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), file,
                        error))
          WriteLine(OutputStream::kErr, Format(_("pofhost: cannot write %s: %s"), path, error));
        else if (WriteWholeFile(path, file))
          std::printf("  wrote %s (%dx%d)\n", path.c_str(), size.width, size.height);
        else
          WriteLine(OutputStream::kErr, Format(_("pofhost: cannot write %s"), path));
      }
    }
  }
}

// A frame's file name as the plug-in's search reported it, in the ANSI code
// page, printed as UTF-8.
std::string FrameFileName(const TextureRecord& frame) {
  const void* end = std::memchr(frame.name, 0, sizeof frame.name);
  std::string name(frame.name, end ? static_cast<size_t>(static_cast<const char*>(end) - frame.name)
                                   : sizeof frame.name - 1);
  return AnsiToUtf8(name.c_str());
}

// The placeholders' notes, by texture number (and frame): what the
// plug-in's own search finds in the current folder, where the import ran.
struct PlaceholderNotes {
  std::vector<std::string> textures;
  std::vector<std::vector<std::string>> frames;  // of each animated texture
};

std::string NoteOf(const std::vector<std::string>& notes, size_t i) {
  return i < notes.size() && !notes[i].empty() ? ", placeholder: " + notes[i] : std::string();
}

PlaceholderNotes NotePlaceholders(const ImportOutcome& outcome) {
  PlaceholderNotes notes;
  for (const PlaceholderTexture& t : FindPlaceholderTextures(outcome)) {
    notes.textures.resize(std::max(notes.textures.size(), static_cast<size_t>(t.index) + 1));
    notes.textures[static_cast<size_t>(t.index)] = DescribePlaceholder(t);
  }
  for (const PlaceholderFrame& f : FindPlaceholderFrames(outcome)) {
    notes.frames.resize(std::max(notes.frames.size(), static_cast<size_t>(f.index) + 1));
    std::vector<std::string>& frames = notes.frames[static_cast<size_t>(f.index)];
    frames.resize(std::max(frames.size(), static_cast<size_t>(f.frame) + 1));
    frames[static_cast<size_t>(f.frame)] = DescribePlaceholder(f.texture);
  }
  return notes;
}

void PrintRecords(const Delivery& d, const PlaceholderNotes& notes) {
  for (int32_t i = 0; i < d.count && !d.bytes.empty(); ++i) {
    switch (d.message) {
      case kFacesMessage: {
        FaceRecord f = RecordAt<FaceRecord>(d, i);
        std::printf("    face %d: %d %d %d flags 0x%X color 0x%06X\n", i, f.vertexA, f.vertexB, f.vertexC,
                    f.flags, static_cast<unsigned>(f.color));
        break;
      }
      case kGroupsMessage: {
        GroupRecord g = RecordAt<GroupRecord>(d, i);
        std::printf("    group %d: \"%.*s\"\n", i, static_cast<int>(sizeof g.name), g.name);
        break;
      }
      case kVerticesMessage: {
        VertexRecord v = RecordAt<VertexRecord>(d, i);
        std::printf("    vertex %d: %.9g %.9g %.9g group %d\n", i, v.x, v.y, v.z, v.groupNumber);
        break;
      }
      case kTexCoordsMessage: {
        TexCoordRecord t = RecordAt<TexCoordRecord>(d, i);
        std::printf("    face %d: %s %d  (%d,%d) (%d,%d) (%d,%d)\n", t.faceIndex,
                    t.animated ? "animated texture" : "texture", t.listIndex, t.uA, t.vA, t.uB, t.vB, t.uC, t.vC);
        break;
      }
      case kTexturesMessage: {
        TextureRecord t = RecordAt<TextureRecord>(d, i);
        SizePair s = SizeFromSizeCode(t.sizeCode);
        std::printf("    texture %d: \"%.*s\" %dx%d%s\n", i, static_cast<int>(sizeof t.name) - 1, t.name, s.width,
                    s.height, NoteOf(notes.textures, static_cast<size_t>(i)).c_str());
        break;
      }
      case kAnimTexturesMessage: {
        AnimTextureRecord a = RecordAt<AnimTextureRecord>(d, i);
        std::printf("    animated texture %d: \"%.*s\" %d frames\n", i, static_cast<int>(sizeof a.name) - 1,
                    a.name, a.frameCount);
        for (int32_t k = 0; a.frames && k < a.frameCount; ++k) {
          SizePair s = SizeFromSizeCode(a.frames[k].sizeCode);
          const std::vector<std::string> none;
          const std::vector<std::string>& frameNotes =
              static_cast<size_t>(i) < notes.frames.size() ? notes.frames[static_cast<size_t>(i)] : none;
          std::printf("      frame %d: \"%s\" %dx%d%s\n", k, FrameFileName(a.frames[k]).c_str(), s.width, s.height,
                      NoteOf(frameNotes, static_cast<size_t>(k)).c_str());
        }
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string messages = LanguageOption(argc, argv);
  UseLanguage(messages == "ru" ? "ru" : messages == "en" ? "en" : "");
  // UTF-8 from here on, on Windows from the wide command line: any path
  // works whatever the code page.
  const std::vector<std::string> args = ProgramArguments(argc, argv);
  argc = static_cast<int>(args.size());
  std::string plugin = BesideProgram(argc > 0 ? args[0] : std::string(), kDefaultPlugin);
  int32_t language = 1;
  bool records = false;
  std::string dumpFolder;
  HostOptions options;
  const std::string* model = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string& a = args[static_cast<size_t>(i)];
    auto value = [&]() -> const std::string& { return args[static_cast<size_t>(++i)]; };
    if (a == "--plugin" && i + 1 < argc) plugin = value();
    else if (a == "--lang" && i + 1 < argc) language = value() == "ru" ? 0 : 1;
    else if (a == "--records") records = true;
    else if (a == "--dump-textures" && i + 1 < argc) dumpFolder = value();
    else if (a == "--refuse" && i + 1 < argc) options.refuseMessage = static_cast<uint32_t>(std::atoi(value().c_str()));
    else if (a == "--no-window") options.giveWindow = false;
    else if (a == "--help" || a == "-h") { Usage(); return 0; }
    else if (!a.empty() && a[0] == '-') { Usage(); return 2; }
    else model = &a;
  }
  if (!model) {
    Usage();
    return 2;
  }

  PluginApi api;
  std::string error;
  if (!LoadPlugin(plugin.c_str(), api, error)) {
    WriteLine(OutputStream::kErr, Format("pofhost: %s", error));
    return 2;
  }
  int32_t type = api.GetType();
  std::printf("plug-in %s, kind %d\n", plugin.c_str(), type);
  if (type != 1) {
    WriteLine(OutputStream::kErr, Format(_("pofhost: not an import plug-in (kind %d)"), type));
    UnloadPlugin(api);
    return 2;
  }
  std::printf("description (%s):\n", language ? "en" : "ru");
  PrintIndented(Cp1251ToUtf8(api.GetInfo(language)));
  std::printf("filter: %s\n", Cp1251ToUtf8(api.ReturnLabel(language)).c_str());

  std::printf("import \"%s\"\n", model->c_str());
  // The plug-in takes an ANSI path; pofhost stays in the current folder,
  // where the textures are searched.
  std::string pluginPath;
  if (!PluginPathFor(*model, std::string(), pluginPath, error)) {
    std::fprintf(stderr, "pofhost: %s: %s\n", model->c_str(), error.c_str());
    UnloadPlugin(api);
    return 1;
  }
  ImportOutcome outcome = RunHostImport(api, pluginPath.c_str(), options);
  const PlaceholderNotes notes = NotePlaceholders(outcome);
  for (const Delivery& d : outcome.deliveries) {
    std::printf("  message %u (WM_USER + %u) %s: %d records\n", d.message, d.message - kMessageUser,
                NameOfMessage(d.message), d.count);
    // Textures are few and always shown; geometry records on request.
    if (records || IsTextureMessage(d.message)) PrintRecords(d, notes);
  }
  if (!dumpFolder.empty()) DumpTextures(outcome, dumpFolder);
  // What the box showed, as Unicode: its path is the ANSI one.
  for (const MessageBoxReport& box : outcome.messageBoxes) std::printf("message box: \"%s\"\n", box.shownText);
  std::printf("result: %d\n", outcome.result);
  UnloadPlugin(api);
  return outcome.result == 1 ? 0 : 1;
}
