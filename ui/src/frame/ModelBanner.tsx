import { useCallback, useEffect, useRef, useState } from "react";
import { localApi } from "../api/client";
import { useAppText } from "../i18n/AppLang";
import { Button } from "../kit/Button";

export const MODEL_POLL_MS = 2000;

interface ModelStatus {
  installed?: boolean;
  state?: string;
  size_mb?: number;
  message?: string;
}

/** Whether a status says something new after a start that failed: installed, downloading, or its own error. */
function replacesFailure(status: ModelStatus): boolean {
  return status.installed === true || status.state === "downloading" || status.state === "error";
}

/** Tells that the local model is missing, offers its download and follows it. */
export function ModelBanner({ onReady }: { onReady: () => void }) {
  const t = useAppText();
  const [status, setStatus] = useState<ModelStatus | null>(null);
  const ready = useRef(onReady);
  ready.current = onReady;
  const alive = useRef(true);

  /** `keepFailure`: a reply that merely repeats the state before a failed start leaves the failure shown. */
  const ask = useCallback(async (keepFailure = false) => {
    try {
      const reply = await localApi<ModelStatus>("/models/status");
      if (!alive.current || !reply || typeof reply !== "object") return;
      if (keepFailure && !replacesFailure(reply)) return;
      setStatus(reply);
      if (reply.installed) ready.current();
    } catch {
      // the banner stays as it was
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void ask();
    return () => {
      alive.current = false;
    };
  }, [ask]);

  const downloading = status?.state === "downloading";
  useEffect(() => {
    if (!downloading) return;
    const timer = setInterval(() => void ask(), MODEL_POLL_MS);
    return () => clearInterval(timer);
  }, [downloading, ask]);

  const download = async () => {
    setStatus((s) => ({ ...s, state: "downloading", message: "" }));
    let started = true;
    try {
      await localApi("/models/download", { method: "POST" });
    } catch {
      started = false;
      setStatus((s) => ({
        ...s,
        state: "error",
        message: t("Le téléchargement n'a pas pu démarrer.", "The download could not start."),
      }));
    }
    await ask(!started);
  };

  if (!status || status.installed) return null;
  const error = status.state === "error";
  let line: string;
  if (downloading) {
    line = t(
      "Téléchargement du modèle en cours… vous pouvez laisser la fenêtre ouverte.",
      "Downloading the model… you can leave this window open.",
    );
  } else if (error) {
    line = status.message ?? "";
  } else {
    line = t(
      `Il manque le modèle qui comprend vos souvenirs (${status.size_mb} Mo, une seule fois). Tout reste sur cet ordinateur.`,
      `The model that understands your memories is missing (${status.size_mb} MB, once). Everything stays on this computer.`,
    );
  }
  return (
    <div className="mdl-banner" role="status" aria-live="polite">
      <div className="mdl-text">
        <strong>{t("Vorlo ne peut pas encore mémoriser", "Vorlo can't remember anything yet")}</strong>
        <span>{line}</span>
      </div>
      {!downloading && (
        <Button variant="primary" onClick={() => void download()}>
          {error ? t("Réessayer", "Try again") : t("Télécharger le modèle", "Download the model")}
        </Button>
      )}
    </div>
  );
}
