// The assistants the engine can configure, and the connect that writes their configuration.
import { useCallback, useEffect, useState } from "react";
import { ApiError, localApi } from "../../api/client";
import { useAppText } from "../../i18n/AppLang";

export interface Client {
  id: string;
  label?: string;
  config_path?: string;
  connected?: boolean;
  present?: boolean;
  snippet?: string;
  target?: "cloud" | "local" | null;
}

export function connectPath(id: string): string {
  return `/clients/${encodeURIComponent(id)}/connect`;
}

/**
 * The list of clients (null while it first loads), the error line, the id being written and the
 * account's MCP address as the engine writes it into cloud configurations ("" until known, or
 * when the engine has no cloud service). `cloud` asks for the cloud targets and connects the
 * clients to the account.
 */
export function useClients(cloud: boolean) {
  const t = useAppText();
  const [clients, setClients] = useState<Client[] | null>(null);
  const [error, setError] = useState("");
  const [writing, setWriting] = useState("");
  const [mcpUrl, setMcpUrl] = useState("");

  const load = useCallback(async () => {
    setError("");
    try {
      const reply = await localApi<{ clients?: Client[]; mcp_url?: unknown } | null>(cloud ? "/clients?target=cloud" : "/clients");
      setClients(Array.isArray(reply?.clients) ? reply.clients : []);
      setMcpUrl(typeof reply?.mcp_url === "string" ? reply.mcp_url : "");
    } catch (failure) {
      setError(failure instanceof ApiError ? failure.message : t("Le moteur ne répond pas.", "The engine isn't answering."));
    }
  }, [cloud, t]);

  useEffect(() => {
    void load();
    // Once per showing: a change of language does not load the list again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  /** A press while a configuration is being written is ignored; the button keeps the focus. */
  const connect = async (id: string) => {
    if (writing) return;
    setWriting(id);
    try {
      await localApi(connectPath(id), cloud ? { method: "POST", body: JSON.stringify({ target: "cloud" }) } : { method: "POST" });
      await load();
    } catch (failure) {
      setError(
        failure instanceof ApiError
          ? failure.message
          : t("La configuration n'a pas pu être écrite.", "The configuration could not be written."),
      );
    } finally {
      setWriting("");
    }
  };

  return { clients, error, writing, mcpUrl, load, connect };
}
