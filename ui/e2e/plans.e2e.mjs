// Plans against a real engine: an assistant drafts a plan through the engine's MCP tools, and the
// user approves the draft, approves the completed phase and refuses an amendment from the
// dashboard; each decision shows in the plan's history.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";
import { mcpClient, text } from "./mcp_helpers.mjs";

const GOAL = "Publier la page des tarifs";
const FROM_DASHBOARD = "Vous, depuis le tableau de bord";

const dashboard = await startDashboard();
let skip = dashboard.skip ?? false;
if (!skip) {
  const probe = await dashboard.request("GET", "/api/plans");
  if (probe.status !== 200) skip = `vorlo-core does not serve /api/plans yet (status ${probe.status})`;
}
if (skip) console.log(`# plans e2e skipped: ${skip}`);

describe("plans review", { skip }, () => {
  let page;
  let assistant;
  let planId;

  const call = async (name, args) => {
    const reply = await assistant.callTool({ name, arguments: args });
    assert.ok(!reply.isError, `${name}: ${text(reply)}`);
    return text(reply);
  };
  const enginePlan = async () => (await dashboard.request("GET", `/api/plans/${encodeURIComponent(planId)}`)).value.plan;
  const card = () => page.locator(`[data-plan="${planId}"]`);
  const history = () => page.locator(".pl-history");

  /** Back to the list, which reloads it, then into the plan again. */
  const reopen = async (mark) => {
    await page.getByRole("button", { name: "← Tous les plans" }).click();
    await card().getByText(mark, { exact: true }).waitFor();
    await card().click();
    await page.getByRole("heading", { level: 1, name: GOAL }).waitFor();
  };

  before(async () => {
    assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
    assistant = await mcpClient(dashboard.engine.home, "claude");
    ({ page } = await dashboard.open({ locale: "fr-FR" }));
    page.on("dialog", (dialog) => dialog.dismiss());
  });
  after(async () => {
    await assistant?.close();
    await dashboard.close();
  });

  it("shows the assistant's draft in the list and approves it from its detail", async () => {
    await call("plan_create", {
      goal: GOAL,
      project: "site",
      phases: [
        {
          title: "Contenu",
          steps: [{ title: "Rédiger les offres", instruction: "Écrire les trois offres.", checklist: ["Trois offres", "Prix TTC"], deliverable: "Le texte" }],
        },
        {
          title: "Mise en ligne",
          steps: [{ title: "Publier", instruction: "Mettre la page en ligne.", checklist: ["Page visible"], deliverable: "L'adresse" }],
        },
      ],
    });
    planId = (await dashboard.request("GET", "/api/plans")).value.plans[0].plan_id;

    await page.goto(dashboard.server.origin + "/");
    await page.getByRole("navigation", { name: "Navigation principale" }).getByRole("button", { name: "Suivi", exact: true }).click();
    await page.getByRole("heading", { level: 1, name: "Suivi" }).waitFor();
    await page.locator(".pl-project").getByText("site", { exact: true }).waitFor();
    await card().getByText("Plan à valider", { exact: true }).waitFor();
    await card().getByText("Brouillon à valider").waitFor();

    await card().click();
    await page.getByText("Ce plan attend votre validation").waitFor();
    await page.getByRole("button", { name: "Valider le plan" }).click();
    await history().getByText(`Plan validé · ${FROM_DASHBOARD}`).waitFor();
    await page.getByText("Ce plan attend votre validation").waitFor({ state: "detached" });
    assert.equal((await enginePlan()).status, "active");
  });

  it("approves the phase the assistant completed", async () => {
    const stepId = (await enginePlan()).phases[0].steps[0].step_id;
    await call("plan_next_step", { plan_id: planId });
    await call("plan_close_step", {
      plan_id: planId,
      step_id: stepId,
      deliverable: "Trois offres : Solo, Équipe, Entreprise.",
      proofs: ["Voir le texte", "Prix TTC affichés"],
    });

    await reopen("Phase 1 à valider");
    await page.getByRole("heading", { name: "La phase 1 est terminée" }).waitFor();
    const step = page.locator(`[data-step="${stepId}"]`);
    await step.locator("summary").click();
    await step.getByText("Livrable rendu par IA · claude", { exact: false }).waitFor();
    await step.getByText("Preuve : Prix TTC affichés").waitFor();

    await page.getByRole("button", { name: "Valider la phase" }).click();
    await history().getByText(`Phase 1 validée · ${FROM_DASHBOARD}`).waitFor();
    await page.getByRole("heading", { name: "La phase 1 est terminée" }).waitFor({ state: "detached" });
  });

  it("refuses the assistant's amendment", async () => {
    await call("plan_propose_amendment", {
      plan_id: planId,
      justification: "Il manque la FAQ.",
      operations: [{ op: "add", phase: 2, step: { title: "Ajouter une FAQ", instruction: "Cinq questions.", checklist: ["Cinq questions"], deliverable: "La FAQ" } }],
    });

    await reopen("1 avenant en attente");
    const amendment = page.locator(".pl-amendment");
    await amendment.getByText("Proposé par IA · claude", { exact: false }).waitFor();
    await amendment.getByText("Ajouter «\u00a0Ajouter une FAQ\u00a0» en phase 2").waitFor();
    await amendment.getByRole("button", { name: "Refuser" }).click();
    await history().getByText(`Avenant refusé · ${FROM_DASHBOARD}`).waitFor();
    await amendment.waitFor({ state: "detached" });

    const events = (await enginePlan()).events.filter((e) => e.actor === "user").map((e) => [e.kind, e.via]);
    assert.deepEqual(events, [
      ["plan_validated", "dashboard"],
      ["phase_validated", "dashboard"],
      ["amendment_rejected", "dashboard"],
    ]);
  });
});
