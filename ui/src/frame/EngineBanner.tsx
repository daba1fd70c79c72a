import { useLayoutEffect, useState } from "react";
import { useAppText } from "../i18n/AppLang";

export const ENGINE_EVENT = "vorlo-engine";

/** Reports the engine's state from the shell's page event. */
export function EngineBanner() {
  const t = useAppText();
  const [state, setState] = useState("up");

  // Listens from the commit that shows the banner: an effect would run only after the next frame,
  // and an engine event sent meanwhile would be lost.
  useLayoutEffect(() => {
    const onEngine = (event: Event) => {
      const next = (event as CustomEvent).detail?.state;
      if (typeof next === "string" && next !== "") setState(next);
    };
    window.addEventListener(ENGINE_EVENT, onEngine);
    return () => window.removeEventListener(ENGINE_EVENT, onEngine);
  }, []);

  if (state === "up") return null;
  return (
    <div className="eng-banner" role="status" aria-live="polite">
      {state === "down" ? (
        <>
          <span className="eng-dot" />
          {t(
            "Le moteur ne répond plus. Vorlo le relance ; vos souvenirs sont intacts.",
            "The engine stopped answering. Vorlo is restarting it; your memories are safe.",
          )}
        </>
      ) : (
        t("Le moteur redémarre…", "The engine is restarting…")
      )}
    </div>
  );
}
