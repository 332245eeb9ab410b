/*
 * Holds the whole song as one constant piece of score text and hands it out in the form ParseScore
 * takes, with nothing computed here. The text builds upwards: drum letters name sounds, phrases
 * use letters and notes, patterns line up phrases for the four channels, and the order lines
 * string the twelve patterns into sixteen steps. One phrase serves several chords through
 * transposition: groove, groove-4, groove+3 and groove-2 put the bass on A, F, C and G. An edit to
 * a phrase therefore reaches each pattern that names it, and a change in its length upsets the row
 * count there.
 */
#include "tools/music/show_score.h"

namespace tar::music {

// A minor, 125 beats a minute: speed 6 at 50 ticks a second, four rows a
// beat, a bar of 16 rows on each line, four bars to a pattern.
// Instruments' own levels (used when a cell gives no volume): kick 64,
// snare 56, hat 40, openhat 36, bass 46, lead 64, chord 36.
ScoreSource ShowScore() {
  // __LINE__ has to stay on the line that opens the raw string: the text's first line is the empty
  // rest of this one, so parser messages then point at real lines of this file. The path is typed
  // by hand and must follow a rename. Both views refer to string literals, which outlive the call.
  // Channels must agree in length: hats*4 gives 4 x 16 = 64 rows, while climb has 3 x 16 = 48 in
  // each channel and needs the C00 on roll3's last row. The text must not contain a closing
  // parenthesis directly followed by a double quote, which would end the literal.
  return {"tools/music/show_score.cpp", __LINE__, R"(
title Tarmelion
speed 6
volume 64
channels drums bass lead chords

drum k kick    C-4
drum s snare   C-4
drum h hat     C-4
drum o openhat C-4

# ---------------------------------------------------------------- drums
phrase hats
  hv44 .  hv24 .  hv44 .  hv24 .  hv44 .  hv24 .  hv44 hv24 o .
phrase four
  k  .  h  .  k  .  h  .  k  .  h  .  k  .  h  o
phrase fourfill
  k  .  h  .  k  .  h  .  k  .  s  .  s  s  sv48 sv56
phrase beat
  k  .  h  .  s  .  h  .  k  .  k  h  s  .  h  h
phrase beatfill
  k  .  h  .  s  .  h  .  k  .  s  .  s  s  s  s
phrase drive
  k  .  h  k  s  .  h  .  k  .  k  h  s  .  o  .
phrase drivefill
  k  .  h  k  s  .  h  .  s  s  .  s  s  .  sv48 sv56
phrase roll1
  k  .  s  .  k  .  s  .  k  .  s  .  k  .  s  .
phrase roll2
  k  .  s  s  k  .  s  s  k  .  s  s  k  s  s  s
phrase roll3                        # the last row breaks to the chorus
  sv36 sv38 sv40 sv42 sv44 sv46 sv48 sv50
  sv52 sv54 sv56 sv58 sv60 sv62 sv64 sv64C00

# ---------------------------------------------------------------- bass
phrase groove bass                  # octave jumps on A; transposed per chord
  A-1 .   A-2 ^   A-1 A-1 A-2 ^   A-1 .   A-2 ^   A-1 .   G-2 A-2
phrase push bass
  A-1 .   A-1 A-2 A-1 .   A-1 A-2 A-1 .   A-1 A-2 A-1 .   A-2 G-2
phrase long bass
  A-1 .*7                         A-2 .*3         A-1 .*3
phrase pulse bass
  E-1 E-2 E-1 E-2 E-1 E-2 E-1 E-2 E-1 E-2 E-1 E-2 E-1 E-2 E-1 E-2
phrase rise bass
  E-1 .F04*15

# ---------------------------------------------------------------- chords
# Arpeggios on the chord's root: J37 minor, J47 major.
phrase swell chord                  # fades in from silence to the own level
  A-4v02J37 .v04J37 .v06J37 .v08J37 .v10J37 .v13J37 .v16J37 .v19J37
  .v22J37   .v25J37 .v28J37 .v30J37 .v32J37 .v34J37 .v36J37 .v36J37
phrase stabmin chord                # 3 + 3 + 2, twice
  A-4J37 .J37*2  A-4J37 .J37*2  A-4J37 .J37  A-4J37 .J37*2  A-4J37 .J37*2  A-4J37 .J37
phrase stabmaj chord
  A-4J47 .J47*2  A-4J47 .J47*2  A-4J47 .J47  A-4J47 .J47*2  A-4J47 .J47*2  A-4J47 .J47
phrase arpmin chord
  A-4J37 .J37*7  A-4J37 .J37*7
phrase arpmaj chord
  A-4J47 .J47*7  A-4J47 .J47*7

# ---------------------------------------------------------------- lead
phrase verse1 lead
  E-5 .   .   D-5 .   .   C-5 .   D-5 .   E-5 .   A-4 .H62*3
  C-5 .   A-4 .   C-5 .   F-5 .   .   .   E-5 .   C-5 .H62*3
  G-5 .   .   E-5 .   .   C-5 .   E-5 .   G-5 .   A-5 .H62*3
  G-5 .H62*5              F-5 .   E-5 .   D-5 .   B-4 .   D-5 .
phrase verse2 lead
  E-5 .   .   D-5 .   .   C-5 .   D-5 .   E-5 .   A-4 .H62*3
  C-5 .   A-4 .   C-5 .   F-5 .   .   .   A-5 .   G-5 .   F-5 .
  E-5 .   .   G-5 .   .   C-6 .   .   .   B-5 .   G-5 .   E-5 .
  D-5G03  .G03*3  .H63*6                  B-4 .   D-5 .   G-5 .
phrase bridge1 lead
  A-5 .   .   .   G-5 .   F-5 .   E-5 .   .   .   F-5 .   E-5 .
  D-5 .H62*5              B-4 .   D-5 .   G-5 .   .   .   F-5 .
  E-5 .   .   .   G-5 .   .   .   B-5 .   .   .   A-5 .   G-5 .
  A-5 .H62*7                      .D04*4          ^   .   .   .
phrase bridge2 lead
  A-5 .   .   .   C-6 .   .   .   A-5 .   G-5 .   F-5 .   A-5 .
  B-5 .   .   .   D-6 .   .   .   B-5 .   A-5 .   G-5 .   B-5 .
  G-5 .   .   .   E-5 .   .   .   G-5 .   B-5 .   E-6 .   .   .
  G#5 .H63*7                      B-5G03 .G03*3   E-6 .   .   .
phrase chorus1 lead
  A-5 .   .   .   E-5 .   A-5 .   C-6 .   .   .   B-5 .   A-5 .
  A-5 .   .   .   F-5 .   A-5 .   C-6 .   .   .   D-6 .   C-6 .
  E-6 .   .   .   D-6 .   C-6 .   G-5 .   .   .   A-5 .   B-5 .
  B-5 .H63*3      A-5 .   G-5 .   D-6 .H63*7
phrase chorus2 lead
  A-5 .   .   .   E-5 .   A-5 .   C-6 .   .   .   B-5 .   A-5 .
  A-5 .   .   .   F-5 .   A-5 .   C-6 .   .   .   D-6 .   C-6 .
  E-6 .   .   .   G-6 .   .   .   E-6 .   D-6 .   C-6 .   D-6 .
  D-6 .H63*3      C-6 .   B-5 .   G#5 .H63*7
phrase lift lead                    # broken chords up high, one last time
  C-6 .   A-5 .   F-5 .   A-5 .   C-6 .   F-6 .   E-6 .   C-6 .
  D-6 .   B-5 .   G-5 .   B-5 .   D-6 .   G-6 .   F-6 .   D-6 .
  E-6 .   B-5 .   G-5 .   B-5 .   E-6 .   G-6 .   B-6 .H63*3
  A-6 .H63*7                      E-6G04 .G04*3   .D04*4
phrase float lead                   # long notes gliding down
  E-6 .H52*7                      D-6G01 .G01*3   .H52*4
  C-6 .H52*7                      B-5G01 .G01*3   .H52*4
  A-5 .H52*7                      C-6G02 .G02*3   .H52*4
  B-5 .H53*7                      G#5G02 .G02*3   .D06*4
phrase climb lead
  E-5 .   F-5 .   G#5 .   A-5 .   B-5 .   C-6 .   D-6 .   E-6 .
  E-6 .H63*15
  E-6 .H64*15
phrase farewell lead
  E-5 .   .   D-5 .   .   C-5 .   D-5 .   E-5 .   A-4 .H62*3
  C-5 .   A-4 .   C-5 .   F-5 .   .   .   E-5 .   C-5 .H62*3
  A-5 .H62*15
  .D02*16

# ---------------------------------------------------------------- patterns
pattern intro
  drums  hats*4
  bass   _
  lead   _
  chords swell stabmaj-4 stabmaj+3 stabmaj-2
pattern groove
  drums  four*3 fourfill
  bass   groove groove-4 groove+3 groove-2
  lead   _
  chords stabmin stabmaj-4 stabmaj+3 stabmaj-2
pattern verse1
  drums  beat*3 beatfill
  bass   groove groove-4 groove+3 groove-2
  lead   verse1
  chords stabmin stabmaj-4 stabmaj+3 stabmaj-2
pattern verse2
  drums  beat*3 beatfill
  bass   groove groove-4 groove+3 groove-2
  lead   verse2
  chords stabmin stabmaj-4 stabmaj+3 stabmaj-2
pattern bridge1
  drums  beat*3 beatfill
  bass   groove-4 groove-2 groove-5 groove
  lead   bridge1
  chords stabmaj-4 stabmaj-2 stabmin-5 stabmin
pattern bridge2
  drums  beat*3 drivefill
  bass   groove-4 groove-2 groove-5 groove-5
  lead   bridge2
  chords stabmaj-4 stabmaj-2 stabmin-5 stabmaj-5
pattern chorus1
  drums  drive*3 drivefill
  bass   push push-4 push+3 push-2
  lead   chorus1
  chords arpmin arpmaj-4 arpmaj+3 arpmaj-2
pattern chorus2
  drums  drive*3 drivefill
  bass   push push-4 push+3 push-5
  lead   chorus2
  chords arpmin arpmaj-4 arpmaj+3 arpmaj-5
pattern float
  drums  hats*3 fourfill
  bass   long long long-4 long-5
  lead   float
  chords arpmin arpmin arpmaj-4 arpmaj-5
pattern climb                       # three bars, then on at once
  drums  roll1 roll2 roll3
  bass   pulse pulse rise
  lead   climb
  chords arpmaj-5*3
pattern lift
  drums  drive*3 drivefill
  bass   push-4 push-2 push-5 push
  lead   lift
  chords stabmaj-4 stabmaj-2 stabmin-5 stabmin
pattern farewell
  drums  beat*3 fourfill
  bass   groove groove-4 groove+3 groove-2
  lead   farewell
  chords stabmin stabmaj-4 stabmaj+3 stabmaj-2

order intro groove verse1 verse2 bridge1 bridge2 chorus1 chorus2
order float climb chorus1 chorus2 lift verse1 verse2 farewell
)"};
}

}  // namespace tar::music
