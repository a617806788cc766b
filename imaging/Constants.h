#pragma once

// The texts every program shares: window titles, file-type patterns, sound effects,
// settings value names and the maker's web pages. A value or a sound is named here only.

namespace constants {

// Window titles.
inline constexpr char kTitleMain[] = "Quorvane";
inline constexpr char kTitleUse[] = "USE - Quorvane";
inline constexpr char kTitleChoose[] = "CHOOSE - Quorvane";
inline constexpr char kTitleTileGame[] = "Tile Game - Quorvane";
inline constexpr char kTitlePlayer[] = "Player - Quorvane";

// File-type patterns (the pattern half of a file dialog filter). They are also the one list of
// the kinds the collection takes in (collection/FileKinds reads its extensions from them): what
// a dialog offers, the scan and CHOOSE take.
inline constexpr char kImagePatterns[] = "*.bmp; *.jpg; *.jpeg; *.jpe; *.gif; *.png; *.tif; *.tiff; *.ico; *.wmf";
inline constexpr char kAudioPatterns[] = "*.mp3; *.mp2; *.wav; *.wma; *.ogg; *.oga; *.opus; *.flac; *.m4a";
inline constexpr char kVideoPatterns[] =
    "*.avi; *.mpeg; *.mpg; *.mpe; *.mov; *.qt; *.wmv; *.mp4; *.m4v; *.mkv; *.webm";
// The whole filter of every dialog that opens a show file.
inline constexpr char kShowFileFilter[] = "Select Slideshow to Load... (*.qvr)|*.qvr|All Files (*.*)|*.*||";

// The picture the screen saver shows when it has nothing to play, and in its preview.
inline constexpr char kScreenSaverPicture[] = "ScreenSaver.bmp";

// The topic of an item that has none.
inline constexpr char kNoTopic[] = "NO TOPIC";

// Sound effects, in the system folder.
inline constexpr char kSoundStartNewFiles[] = "01_09.wav";
inline constexpr char kSoundStartNoNewFiles[] = "09.wav";
inline constexpr char kSoundModeSwitch[] = "08.wav";
inline constexpr char kSoundNewCollage[] = "tinklelow.wav";
inline constexpr char kSoundTinkleHigh[] = "tinklehigh.wav";
inline constexpr char kSoundShutdown[] = "shutdown.wav";
inline constexpr char kSoundNothingLeft[] = "02.wav";
inline constexpr char kSoundMoved[] = "10.wav";
inline constexpr char kSoundThrownAway[] = "15.wav";
inline constexpr char kSoundStripsLoaded[] = "19.wav";
inline constexpr char kSoundEdit[] = "22.wav";
inline constexpr char kSoundIconStripClick[] = "24.wav";
inline constexpr char kSoundMoveLeft[] = "25.wav";
inline constexpr char kSoundMoveRight[] = "26.wav";
inline constexpr char kSoundPickerSelect[] = "21.wav";
inline constexpr char kSoundShowStopped[] = "29.wav";
inline constexpr char kSoundTileSolved[] = "03.wav";
inline constexpr char kSoundTileClick[] = "clickf.wav";
inline constexpr char kSoundTileWrong[] = "wrongf.wav";
inline constexpr char kSoundTileScramble[] = "randomizef.wav";

// Every sound effect the programs play; the data generator makes each of them.
inline constexpr const char* kAllSounds[] = {
    kSoundStartNewFiles, kSoundStartNoNewFiles, kSoundModeSwitch, kSoundNewCollage,  kSoundTinkleHigh,
    kSoundShutdown,      kSoundNothingLeft,     kSoundMoved,      kSoundThrownAway,  kSoundStripsLoaded,
    kSoundEdit,          kSoundIconStripClick,  kSoundMoveLeft,   kSoundMoveRight,   kSoundPickerSelect,
    kSoundShowStopped,   kSoundTileSolved,      kSoundTileClick,  kSoundTileWrong,   kSoundTileScramble,
};

// Values under the product key.
inline constexpr char kRegSShowTransitionType[] = "SShowTransitionType";
inline constexpr char kRegSShowTransitionTime[] = "SShowTransitionTime";
inline constexpr char kRegSShowDisplayTime[] = "SShowDisplayTime";
inline constexpr char kRegSShowTitles[] = "SShowTitles";
inline constexpr char kRegSShowCaptions[] = "SShowCaptions";
inline constexpr char kRegSShowPhotoDates[] = "SShowPhotoDates";
inline constexpr char kRegAutoReconcile[] = "AutoReconcile";
inline constexpr char kRegMuteSoundEffects[] = "MuteSoundEffects";
inline constexpr char kRegIntroVideoOnStart[] = "IntroVideoOnStart";
inline constexpr char kRegLoopInPreview[] = "LoopInPreview";
inline constexpr char kRegHelpDuration[] = "HelpDuration";
inline constexpr char kRegAuthorFullSizeThumbs[] = "AuthorFullSizeThumbs";
inline constexpr char kRegAssetRootFolder[] = "AssetRootFolder";
inline constexpr char kRegSystemRootFolder[] = "SystemRootFolder";
inline constexpr char kRegProductUpdateHTML[] = "ProductUpdateHTML";
inline constexpr char kRegInitialSSAudioFolder[] = "InitialSSAudioFolder";
// The maker's web site address; nothing is ever sent there unasked.
inline constexpr char kRegMakerWebAddress[] = "MakerWebAddress";
inline constexpr char kDefaultMakerWebAddress[] = "https://quorvane.example";
// How e-mail leaves the program: "sendmail" (the system's mail submission program), "desktop"
// (the desktop's mail program, through xdg-email), "file" (a message file in "_Export" for any
// mail program) or "0" (no mail). Absent or anything else: the desktop's mail program where
// xdg-email is found, else the file. No password is ever stored.
inline constexpr char kRegMailTransport[] = "MailTransport";

// Web pages of the maker, as paths under the site address.
inline constexpr char kWebPathAbout[] = "/About";
// Where the gallery sends a user whose graphics driver is too old.
inline constexpr char kWebPathGraphicsDrivers[] = "/GraphicsDrivers";
inline constexpr char kWebPathHome[] = "";

}  // namespace constants
