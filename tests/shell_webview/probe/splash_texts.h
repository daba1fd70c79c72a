#pragma once
// The failure texts the probe's stand-in engine starts hand to the start-up page.

namespace vorlo::probe {

inline constexpr char kFirstTitle[] = "<b>Moteur</b> & <i>introuvable</i>";
inline constexpr char kFirstLead[] = "<script>window.__injected = 1</script>";
inline constexpr char kFirstDetail[] =
    "ligne 1\n<img src=x onerror=\"window.__injected = 2\"> \\ fin";
inline constexpr char kSecondTitle[] = "Deuxième échec";
inline constexpr char kSecondLead[] = "Encore.";

// The longest failure the program shows: its lead takes two lines; the detail is one long word,
// as a path or an engine's JSON line is, and then a detail far longer than the block.
inline constexpr char kLayoutTitle[] = "Le moteur n'a pas démarré";
inline constexpr char kLayoutLead[] =
    "Vos souvenirs ne sont pas touchés. Réessayez ; si cela persiste, lancez «\u00a0vorlo-core "
    "doctor\u00a0» "
    "dans un terminal.";
inline constexpr int kLongWordLength = 170;
inline constexpr int kLongDetailLength = 3000;

// The init script's values in `main`, and those of the engine announced up after a restart.
inline constexpr unsigned short kInitPort = 4321;
inline constexpr char kInitToken[] = "to\"k\\en é";
inline constexpr unsigned short kNewPort = 4322;
inline constexpr char kNewToken[] = "nouveau \"jeton\"";

}  // namespace vorlo::probe
