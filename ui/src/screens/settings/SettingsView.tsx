import { useState } from "react";
import type { SettingsViewProps } from "../../frame/viewProps";
import { useAppText } from "../../i18n/AppLang";
import { DataCard } from "../../import-export/DataCard";
import { ImportCard } from "../../import-export/ImportCard";
import { PageHeader, Toast } from "../../kit";
import { AutostartCard } from "./AutostartCard";
import { LanguageCard } from "./LanguageCard";
import { ModeCard } from "./ModeCard";
import { NightShiftCard } from "./NightShiftCard";
import { RecallCard } from "./RecallCard";
import { SaveModeCard } from "./SaveModeCard";
import { UpkeepCard } from "./UpkeepCard";
import "./settings.css";

/** A column of cards, each loading and changing one setting on its own, and one shared toast. */
export function SettingsView(props: SettingsViewProps) {
  const t = useAppText();
  const [toastText, setToast] = useState("");
  const { cloud } = props;

  return (
    <div className="app-scroll pl-scroll flex-1 min-h-0" data-screen="settings">
      <div className="app-page set-page">
        <PageHeader
          title={t("Réglages", "Settings")}
          lead={
            cloud
              ? t(
                  "Votre compte Vorlo Cloud et la façon dont vos IA utilisent sa mémoire.",
                  "Your Vorlo Cloud account and the way your AIs use its memory.",
                )
              : t(
                  "Vos données et la façon dont vos IA utilisent votre mémoire. Tout reste sur cet ordinateur.",
                  "Your data and the way your AIs use your memory. Everything stays on this computer.",
                )
          }
        />
        <ModeCard {...props} />
        {!cloud && <AutostartCard setToast={setToast} />}
        <LanguageCard setToast={setToast} />
        <RecallCard setToast={setToast} />
        <SaveModeCard setToast={setToast} />
        <UpkeepCard setToast={setToast} />
        {!cloud && <NightShiftCard setToast={setToast} />}
        <ImportCard />
        <DataCard setToast={setToast} />
      </div>
      <Toast message={toastText} onClose={() => setToast("")} />
    </div>
  );
}
