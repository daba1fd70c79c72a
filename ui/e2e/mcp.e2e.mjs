// `vorlo-core mcp` driven by the official MCP SDK client, next to a running engine on the same
// data folder.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { dataFolder, removeFolder, mcpClient, startEngine, text } from "./mcp_helpers.mjs";

const home = dataFolder();
const client = await mcpClient(home, "claude");
const engine = await startEngine(home);
after(async () => {
  await client.close();
  engine.stop();
  removeFolder(home);
});

test("lists the tools, each with a schema and a description", async () => {
  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  for (const name of ["memory_whats_up", "memory_search", "memory_store", "plan_create",
    "plan_get", "plan_next_step", "plan_close_step", "plan_propose_amendment"]) {
    assert.ok(names.includes(name), name);
  }
  for (const t of tools) {
    assert.equal(t.inputSchema.type, "object", t.name);
    assert.ok(t.description.length > 20, t.name);
  }
});

test("stores a memory, finds it, and the engine's activity feed shows both", async () => {
  const first = await engine.api("GET", "/graph/activity");
  const cursor = first.body.last;

  const stored = await client.callTool({
    name: "memory_store",
    arguments: { content: "Le client préfère les réunions le mardi matin", type: "preference", project: "acme" },
  });
  assert.ok(!stored.isError, text(stored));
  const id = text(stored).match(/memory ([0-9a-f]+)/)[1];

  const found = await client.callTool({ name: "memory_search", arguments: { query: "réunions mardi" } });
  assert.match(text(found), new RegExp(id));

  const feed = await engine.api("GET", `/graph/activity?after=${cursor}`);
  assert.deepEqual(feed.body.events.map((e) => [e.kind, e.ids]), [["store", [id]], ["recall", [id]]]);
  const list = await engine.api("GET", "/memory/list?limit=5&sort_by=date");
  assert.equal(list.body.memories[0].id, id);
});

test("a wrong call is a tool error with a clear text", async () => {
  const bad = await client.callTool({ name: "memory_store", arguments: { content: "x", type: "gossip" } });
  assert.equal(bad.isError, true);
  // Refusals follow the interface language, French unless it is set to English.
  assert.match(text(bad), /Le type doit être l'un de : technical_decision/);
  const missing = await client.callTool({ name: "plan_get", arguments: { plan_id: "nope" } });
  assert.equal(missing.isError, true);
  assert.match(text(missing), /not_found/);
});

test("runs a plan from draft through an approved phase", async () => {
  const created = await client.callTool({
    name: "plan_create",
    arguments: {
      goal: "Publier la version 2",
      project: "acme",
      phases: [
        { title: "Préparer", steps: [{ title: "Changelog", instruction: "Écrire le changelog", checklist: ["complet", "relu"], deliverable: "CHANGELOG.md" }] },
        { title: "Publier", steps: [{ title: "Tag", instruction: "Poser le tag", checklist: [], deliverable: "v2" }] },
      ],
    },
  });
  assert.ok(!created.isError, text(created));
  const planId = text(created).match(/plan (plan-[0-9a-f]+)/)[1];
  const next = (plan_id) => client.callTool({ name: "plan_next_step", arguments: { plan_id } }).then(text);
  const decide = (body) => engine.api("POST", `/plans/${encodeURIComponent(planId)}/decision`, body);

  assert.match(await next(planId), /draft: wait/);
  assert.equal((await decide({ target: "plan", decision: "accept" })).status, 200);

  const step = await next(planId);
  assert.match(step, /Changelog/);
  const stepId = JSON.parse(step.slice(step.indexOf("{"))).step_id;
  const refused = await client.callTool({
    name: "plan_close_step",
    arguments: { plan_id: planId, step_id: stepId, deliverable: "fait", proofs: ["seulement une"] },
  });
  assert.equal(refused.isError, true);
  const closed = await client.callTool({
    name: "plan_close_step",
    arguments: { plan_id: planId, step_id: stepId, deliverable: "CHANGELOG.md écrit", proofs: ["12 entrées", "relu par moi"] },
  });
  assert.ok(!closed.isError, text(closed));
  assert.match(await next(planId), /waits for the user's approval/);

  const early = await decide({ target: "phase", decision: "accept", phase: 2 });
  assert.deepEqual([early.status, early.body.detail], [409, "wrong_phase"]);
  assert.equal((await decide({ target: "phase", decision: "accept", phase: 1 })).status, 200);
  assert.match(await next(planId), /Tag/);

  const { body } = await engine.api("GET", `/plans/${encodeURIComponent(planId)}`);
  assert.equal(body.plan.phases_validated, 1);
  assert.deepEqual(body.plan.phases.map((p) => p.status), ["validated", "open"]);
  const kinds = body.plan.events.map((e) => `${e.kind}:${e.actor}`);
  assert.deepEqual(kinds, ["plan_created:ai:claude", "plan_validated:user", "step_closed:ai:claude",
    "phase_completed:ai:claude", "phase_validated:user"]);
});
