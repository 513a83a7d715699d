// The gallery's page: what each card tells, and text from model files kept
// as text.
#include <gtest/gtest.h>

#include "poftool/export/gallery_page.h"

namespace {

// Finds literal text anywhere in the page, so a negative check covers the whole page, while a
// positive one tells neither where the text stands nor how often.
bool Has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

// Leaves the failure text and the unreadable textures at their defaults, so the entry counts as
// imported with two textures missing. Tests copy it and change what they need.
GalleryEntry Ship() {
  GalleryEntry e;
  e.name = "pship1.pof";
  e.picture = "pship1.png";
  e.glb = "pship1.glb";
  e.version = 7;
  e.vertices = 180;
  e.faces = 282;
  e.textures = 6;
  e.missingTextures = {"GLOW01", "SHIP1-5"};
  return e;
}

TEST(GalleryPage, EachCardShowsPictureNameCountsMissingTexturesAndLink) {
  std::string page = MakeGalleryPage("Models", {Ship()}, 256);
  EXPECT_EQ(page.compare(0, 15, "<!DOCTYPE html>"), 0);
  EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(Has(page, "<a href=\"pship1.glb\"><img src=\"pship1.png\" alt=\"pship1.pof\" width=\"256\" height=\"256\"></a>"));
  EXPECT_TRUE(Has(page, "<h2>pship1.pof</h2>"));
  EXPECT_TRUE(Has(page, "format version 7 &middot; 180 vertices &middot; 282 faces &middot; 6 textures"));
  EXPECT_TRUE(Has(page, "missing textures: GLOW01, SHIP1-5"));
  // An empty list must drop its whole line, label included.
  EXPECT_FALSE(Has(page, "unreadable textures"));
  EXPECT_TRUE(Has(page, "<p><a href=\"pship1.glb\">pship1.glb</a></p>"));
  EXPECT_TRUE(Has(page, "<p>1 model. "));
}

TEST(GalleryPage, AModelThatFailedShowsWhyAndNoLink) {
  GalleryEntry broken;
  broken.name = "broken.pof";
  broken.version = 9;
  broken.failure = "FILED. Invalida file version (9)";
  GalleryEntry one = Ship();
  // Counts of 1 reach the singular wording: "1 vertex", not "1 vertices".
  one.vertices = 1;
  one.faces = 1;
  one.textures = 1;
  one.missingTextures.clear();
  one.unreadableTextures = {"BAD"};
  std::string page = MakeGalleryPage("Models", {one, broken}, 128);
  EXPECT_TRUE(Has(page, "<p>2 models, 1 not imported. "));
  EXPECT_TRUE(Has(page, "<h2>broken.pof</h2>\n<p class=\"warning\">not imported: FILED. Invalida file version (9)</p>"));
  // The entry's link was never filled in, so this text could come only from a link derived from
  // the model's name.
  EXPECT_FALSE(Has(page, "broken.glb"));
  EXPECT_TRUE(Has(page, "<div class=\"none\">no picture</div>"));
  EXPECT_TRUE(Has(page, "1 vertex &middot; 1 face &middot; 1 texture"));
  EXPECT_TRUE(Has(page, "unreadable textures: BAD"));
  EXPECT_FALSE(Has(page, "missing textures"));
}

TEST(GalleryPage, TextFromModelFilesCannotBecomeMarkup) {
  GalleryEntry e = Ship();
  e.name = "<script>alert(\"x\")</script>";
  e.missingTextures = {"a&b", "it's"};
  std::string page = MakeGalleryPage("A <b> gallery", {e}, 64);
  EXPECT_FALSE(Has(page, "<script>"));
  EXPECT_FALSE(Has(page, "<b>"));
  // The exact text also shows that nothing is escaped twice: replacing & after < would turn &lt;
  // into &amp;lt;.
  EXPECT_TRUE(Has(page, "<h2>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</h2>"));
  EXPECT_TRUE(Has(page, "missing textures: a&amp;b, it&#39;s"));
  EXPECT_TRUE(Has(page, "<title>A &lt;b&gt; gallery</title>"));
}

}  // namespace
