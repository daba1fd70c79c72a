import { useAppText } from "../../i18n/AppLang";
import { ErrorLine, Spinner } from "../../kit";
import type { Client } from "./clients";

/** The error line with its retry, or the spinner while the list first loads. */
export function ListState({ clients, error, onRetry }: { clients: Client[] | null; error: string; onRetry: () => void }) {
  const t = useAppText();
  if (error) return <ErrorLine message={error} onRetry={onRetry} />;
  if (clients === null) return <Spinner label={t("Recherche des IA installées…", "Looking for installed AIs…")} />;
  return null;
}
