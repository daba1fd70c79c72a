// Settings against real engines: the data card's export writes a file whose import into a fresh
// engine brings the same memories back; the import card's pasted list lands in the store.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

const source = await startDashboard();
const target = source.skip ? source : await startDashboard();
const skip = source.skip ?? target.skip ?? false;
if (skip) console.log(`# settings e2e skipped: ${skip}`);

const SEEDED = [
  { content: "Préfère le thé vert le matin", type: "preference", project: "perso" },
  { content: "Le service de facturation tourne sur Postgres 16", type: "technical_decision", project: "factures" },
  { content: "Rendre le rapport trimestriel avant vendredi", type: "todo", project: "factures" },
];

const byContent = (a, b) => a.content.localeCompare(b.content);
const stored = async (dashboard) =>
  (await dashboard.request("GET", "/api/memory/export?include_archived=false")).value.memories
    .map(({ content, type, project }) => ({ content, type, project }))
    .sort(byContent);

async function openSettings(dashboard) {
  assert.equal((await dashboard.request("POST", "/api/app/mode", { mode: "local" })).status, 200);
  const { page } = await dashboard.open({ locale: "fr-FR" });
  await page.goto(dashboard.server.origin + "/");
  const nav = page.getByRole("navigation", { name: "Navigation principale" });
  await nav.getByRole("button", { name: "Réglages", exact: true }).click();
  const view = page.locator('[data-screen="settings"]');
  await view.getByRole("heading", { name: "Données" }).waitFor();
  return { page, view };
}

describe("settings data card", { skip }, () => {
  const folder = skip ? "" : mkdtempSync(join(tmpdir(), "vorlo-e2e-export-"));
  let file;

  before(async () => {
    const seeded = await source.request("POST", "/api/memory/import", { data: SEEDED, overwrite: false });
    assert.equal(seeded.status, 200);
    assert.equal(seeded.value.imported, SEEDED.length);
  });
  after(async () => {
    await source.close();
    await target.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it("exports every memory to a file named with today's UTC date", async () => {
    const { page, view } = await openSettings(source);
    const downloaded = page.waitForEvent("download");
    await view.getByRole("button", { name: "Exporter (JSON)" }).click();
    const download = await downloaded;
    const name = `vorlo-memory-export-${new Date().toISOString().slice(0, 10)}.json`;
    assert.equal(download.suggestedFilename(), name);
    file = join(folder, name);
    await download.saveAs(file);
    await view.getByText(`3 souvenir(s) exporté(s) dans «\u00a0${name}\u00a0».`).waitFor();

    const text = readFileSync(file, "utf8");
    const document = JSON.parse(text);
    assert.equal(text, JSON.stringify(document, null, 2));
    assert.equal(document.count, SEEDED.length);
  });

  it("imports that file into a fresh engine after the confirmation, and the memories are back", async () => {
    assert.ok(file, "the export ran");
    assert.deepEqual(await stored(target), []);
    const { page, view } = await openSettings(target);
    const questions = [];
    page.on("dialog", (dialog) => {
      questions.push(dialog.message());
      dialog.accept();
    });
    await view.locator('input[type="file"]').setInputFiles(file);
    await view.getByText("Import terminé : 3 importé(s), 0 ignoré(s), 0 erreur(s).").waitFor();
    assert.deepEqual(questions, ["Importer les souvenirs de ce fichier ?"]);
    assert.deepEqual(await stored(target), [...SEEDED].sort(byContent));
  });

  it("imports the list found in an assistant's pasted reply, never overwriting", async () => {
    const { page, view } = await openSettings(target);
    await view.getByRole("tab", { name: "IA non connectée" }).click();
    const reply =
      "Voici ce que je sais :\n" +
      JSON.stringify([
        { content: "  Habite à Lyon  ", type: "context", project: "perso" },
        { content: "Préfère le thé vert le matin", type: "preference", project: "perso" },
        { content: "Aime l'architecture romane", type: "architecture" },
      ]) +
      "\nBonne journée !";
    await view.getByPlaceholder("Collez ici la réponse de votre IA (la liste entre crochets [ … ])").fill(reply);
    const posted = page.waitForRequest((r) => r.url().endsWith("/api/memory/import"));
    await view.getByRole("button", { name: "Importer dans Vorlo" }).click();
    assert.equal(JSON.parse((await posted).postData()).overwrite, false);
    await view.getByRole("status").filter({ hasText: "souvenir(s) importé(s)" }).waitFor();

    const memories = await stored(target);
    assert.ok(memories.some((m) => m.content === "Habite à Lyon" && m.type === "context" && m.project === "perso"));
    assert.ok(memories.some((m) => m.content === "Aime l'architecture romane" && m.type === "note"));
    assert.equal(await view.getByPlaceholder(/Collez ici/).inputValue(), "");
  });
});
