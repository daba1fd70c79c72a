#pragma once
// The failure texts the probe's stand-in engine starts hand to the start-up page.

namespace vorlo::probe {

inline constexpr char kFirstTitle[] = "<b>Moteur</b> & <i>introuvable</i>";
inline constexpr char kFirstLead[] = "<script>window.__injected = 1</script>";
inline constexpr char kFirstDetail[] =
    "ligne 1\n<img src=x onerror=\"window.__injected = 2\"> \\ fin";
inline constexpr char kSecondTitle[] = "Deuxième échec";
inline constexpr char kSecondLead[] = "Encore.";

// The init script's values in `main`.
inline constexpr unsigned short kInitPort = 4321;
inline constexpr char kInitToken[] = "to\"k\\en é";

}  // namespace vorlo::probe
