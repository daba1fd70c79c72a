// The assistants the engine can configure, and the connect that writes their configuration.
import { useCallback, useState } from "react";
import { ApiError, type Api } from "../../api/client";
import { useApi } from "../../api/StorageMode";
import { useRequest } from "../../api/useRequest";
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
interface ClientsReply {
  clients: Client[];
  mcpUrl: string;
}

export function useClients(cloud: boolean) {
  const t = useAppText();
  const [writeError, setWriteError] = useState("");
  const [writing, setWriting] = useState("");
  const api = useApi();
  const request = useRequest(
    useCallback(
      async (api: Api): Promise<ClientsReply> => {
        const reply = await api.local<{ clients?: Client[]; mcp_url?: unknown } | null>(cloud ? "/clients?target=cloud" : "/clients");
        return {
          clients: Array.isArray(reply?.clients) ? reply.clients : [],
          mcpUrl: typeof reply?.mcp_url === "string" ? reply.mcp_url : "",
        };
      },
      [cloud],
    ),
  );
  const { failure, reload } = request;
  let error = writeError;
  if (failure !== undefined) {
    error = failure instanceof ApiError ? failure.message : t("Le moteur ne répond pas.", "The engine isn't answering.");
  }

  const load = useCallback(async () => {
    setWriteError("");
    await reload();
  }, [reload]);

  /** A press while a configuration is being written is ignored; the button keeps the focus. */
  const connect = async (id: string) => {
    if (writing) return;
    setWriting(id);
    try {
      await api.local(connectPath(id), cloud ? { method: "POST", body: JSON.stringify({ target: "cloud" }) } : { method: "POST" });
      await load();
    } catch (failure) {
      setWriteError(
        failure instanceof ApiError
          ? failure.message
          : t("La configuration n'a pas pu être écrite.", "The configuration could not be written."),
      );
    } finally {
      setWriting("");
    }
  };

  return { clients: request.data?.clients ?? null, error, writing, mcpUrl: request.data?.mcpUrl ?? "", load, connect };
}
