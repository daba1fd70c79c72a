import { useAppText } from "../../i18n/AppLang";
import { Badge, Button, Card, PageHeader, Section } from "../../kit";
import { CardHead, CheckBadge, ManualConfig } from "./ClientParts";
import { useClients, type Client } from "./clients";
import { ListState } from "./ListState";

function LocalClientCard({ client, writing, onConnect }: { client: Client; writing: boolean; onConnect: () => void }) {
  const t = useAppText();
  const badge = client.connected ? (
    <CheckBadge>{t("Connecté", "Connected")}</CheckBadge>
  ) : client.present ? (
    <Badge>{t("À connecter", "Not connected yet")}</Badge>
  ) : (
    <Badge tone="muted">{t("Non détecté", "Not detected")}</Badge>
  );
  return (
    <Card className="cn-card" data-client={client.id}>
      <CardHead title={client.label} sub={client.config_path} badge={badge} />
      <div className="cn-actions">
        <Button variant={client.connected ? "secondary" : "primary"} aria-disabled={writing || undefined} onClick={onConnect}>
          {writing
            ? t("Écriture…", "Writing…")
            : client.connected
              ? t("Réécrire la configuration", "Rewrite the configuration")
              : t("Connecter", "Connect")}
        </Button>
      </div>
      {!client.present && <ManualConfig snippet={client.snippet ?? ""} />}
    </Card>
  );
}

/** The assistants installed on this computer, each connected by a click. */
export function SetupLocal() {
  const t = useAppText();
  const { clients, error, writing, load, connect } = useClients(false);
  return (
    <>
      <PageHeader
        title={t("Connecter une IA", "Connect an AI")}
        lead={t(
          "Vorlo se branche à vos assistants par MCP. Un clic suffit : l'application écrit la configuration, et votre mémoire reste sur cet ordinateur.",
          "Vorlo plugs into your assistants over MCP. One click is enough: the app writes the configuration, and your memory stays on this computer.",
        )}
      />
      <div className="cn-list">
        <ListState clients={clients} error={error} onRetry={() => void load()} />
        {clients?.map((client) => (
          <LocalClientCard key={client.id} client={client} writing={writing === client.id} onConnect={() => void connect(client.id)} />
        ))}
      </div>
      {clients?.length === 0 && (
        <Section
          title={t("Aucune IA détectée", "No AI detected")}
          lead={t(
            "Installez Claude Desktop, Claude Code, Cursor ou VS Code, puis revenez ici.",
            "Install Claude Desktop, Claude Code, Cursor or VS Code, then come back here.",
          )}
        />
      )}
      <Section
        title={t("Après la connexion", "After connecting")}
        lead={t(
          "Redémarrez l'assistant. Il verra une mémoire nommée «\u00a0vorlo\u00a0» et ses outils : il peut écrire ce qu'il apprend, retrouver ce que vous lui avez déjà dit, le corriger ou l'oublier.",
          "Restart the assistant. It will see a memory called “vorlo” and its tools: it can save what it learns, find what you already told it, correct it or forget it.",
        )}
      />
    </>
  );
}
