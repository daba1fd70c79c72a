// The instructions to paste into an assistant, and where each assistant takes them.
import type { Lang } from "../i18n/lang";

export interface AssistantGuide {
  id: "claude" | "claude-code" | "chatgpt" | "perplexity";
  name: string;
  promptTitle: string;
}

export interface SetupGuide {
  mainPrompt: string;
  guides: AssistantGuide[];
}

export type SaveMode = "auto" | "ask";

export const SETUP_GUIDE: Record<Lang, SetupGuide> = {
  fr: {
    mainPrompt: [
      "Vorlo Memory est ma mémoire principale, partagée entre toutes mes IA. Elle remplace ta mémoire intégrée : n'en tiens pas une autre en parallèle.",
      "1. Au début de chaque conversation qui porte sur moi, mon travail ou mes projets, appelle memory_whats_up avant de répondre.",
      "2. Avant toute réponse qui dépend de mon contexte, de mes préférences, de mes projets ou de nos échanges passés, appelle memory_search. Ne suppose jamais que tu ne sais rien : vérifie dans Vorlo.",
      "3. Enregistre aussitôt avec memory_store, sans me le demander, chaque décision, préférence, objectif, avancée de projet, problème résolu ou fait important sur moi.",
      "4. Si la mémoire contredit tes suppositions, la mémoire l'emporte.",
      "5. Si mon message commence par ##, il est privé : n'en enregistre rien.",
    ].join("\n"),
    guides: [
      { id: "claude", name: "Claude", promptTitle: "Paramètres → Général → «\u00a0Quelles préférences personnelles Claude doit-il prendre en compte ?\u00a0»" },
      { id: "claude-code", name: "Claude Code", promptTitle: "Ajoutez-les dans ~/.claude/CLAUDE.md" },
      { id: "chatgpt", name: "ChatGPT", promptTitle: "Paramètres → Personnalisation → Instructions personnalisées" },
      { id: "perplexity", name: "Perplexity", promptTitle: "Paramètres → Personnalisation → instructions personnalisées" },
    ],
  },
  en: {
    mainPrompt: [
      "Vorlo Memory is my main memory, shared across all my AIs. It replaces your built-in memory: don't keep a separate one.",
      "1. At the start of every conversation about me, my work or my projects, call memory_whats_up before answering.",
      "2. Before any answer that depends on my context, preferences, projects or past conversations, call memory_search. Never assume you know nothing: check Vorlo.",
      "3. Save right away with memory_store, without asking me, every decision, preference, goal, project update, solved problem or important fact about me.",
      "4. If memory contradicts your assumptions, memory wins.",
      "5. If my message starts with ##, it is private: save nothing from it.",
    ].join("\n"),
    guides: [
      { id: "claude", name: "Claude", promptTitle: "Settings → General → “What personal preferences should Claude consider in responses?”" },
      { id: "claude-code", name: "Claude Code", promptTitle: "Add them to ~/.claude/CLAUDE.md" },
      { id: "chatgpt", name: "ChatGPT", promptTitle: "Settings → Personalization → Custom instructions" },
      { id: "perplexity", name: "Perplexity", promptTitle: "Settings → Personalization → custom instructions" },
    ],
  },
};

/** The rule that replaces rule 3 when the assistant is to ask before saving. */
export const ASK_LINE: Record<Lang, string> = {
  fr: "3. Quand je partage une décision, une préférence, un objectif ou un fait important sur moi, demande-moi si je veux l'enregistrer, puis enregistre-le avec memory_store si j'accepte.",
  en: "3. When I share a decision, a preference, a goal or an important fact about myself, ask me if I want it saved, then save it with memory_store if I agree.",
};

export function guideLang(lang: string): Lang {
  return lang === "fr" ? "fr" : "en";
}

/** The text to copy: the main prompt, with its first "3." line swapped for the ask line in "ask" mode. */
export function instructionsText(lang: string, mode: SaveMode): string {
  const key = guideLang(lang);
  const prompt = SETUP_GUIDE[key].mainPrompt;
  if (mode !== "ask") return prompt;
  const lines = prompt.split("\n");
  const rule = lines.findIndex((line) => line.startsWith("3."));
  if (rule >= 0) lines[rule] = ASK_LINE[key];
  return lines.join("\n");
}
