// The messages of the import card and the notes per assistant.
import type { Label } from "../i18n/lang";

export type ImportTab = "connectee" | "liste";

/** The reply shape asked of an assistant that is not connected (the same in both languages). */
export const LIST_SHAPE = '[{"content": "…", "type": "preference | technical_decision | context | intention | note", "project": "…"}]';

export const IMPORT_MESSAGES: Record<ImportTab, Label> = {
  connectee: {
    fr: "Récupère tout ce que tu sais de moi : ta mémoire intégrée et nos conversations passées. Pour chaque fait utile et durable (qui je suis, mon travail, mes projets, mes clients, mes préférences, mes objectifs, mes décisions, mes habitudes), appelle memory_store de Vorlo : un fait par souvenir, rédigé en une ou deux phrases compréhensibles seules, avec le bon type (preference, technical_decision, context, intention ou note) et un projet court. N'enregistre ni mot de passe, ni donnée bancaire, ni information de santé. À la fin, dis-moi combien de souvenirs tu as enregistrés.",
    en: "Retrieve everything you know about me: your built-in memory and our past conversations. For each useful and lasting fact (who I am, my work, my projects, my clients, my preferences, my goals, my decisions, my habits), call Vorlo's memory_store: one fact per memory, written in one or two self-contained sentences, with the right type (preference, technical_decision, context, intention or note) and a short project. Don't save any password, banking detail or health information. At the end, tell me how many memories you saved.",
  },
  liste: {
    fr:
      "Récupère tout ce que tu sais de moi : ta mémoire intégrée et nos conversations passées. Réponds uniquement avec un tableau JSON, sans texte autour, de la forme " +
      LIST_SHAPE +
      " : un fait utile et durable par élément (qui je suis, mon travail, mes projets, mes clients, mes préférences, mes objectifs, mes décisions), rédigé en une ou deux phrases compréhensibles seules. N'inclus ni mot de passe, ni donnée bancaire, ni information de santé.",
    en:
      "Retrieve everything you know about me: your built-in memory and our past conversations. Reply only with a JSON array, with no surrounding text, shaped like " +
      LIST_SHAPE +
      ": one useful and lasting fact per item (who I am, my work, my projects, my clients, my preferences, my goals, my decisions), written in one or two self-contained sentences. Don't include any password, banking detail or health information.",
  },
};

export interface ImportNote {
  name: Label;
  note: Label;
}

export const IMPORT_NOTES: ImportNote[] = [
  {
    name: { fr: "Claude", en: "Claude" },
    note: {
      fr: "Le temps de l'import, activez la mémoire et la recherche dans les conversations passées dans ses Paramètres pour qu'il retrouve un maximum de choses.",
      en: "For the import only, turn on memory and search across past conversations in its Settings, so it finds as much as possible.",
    },
  },
  {
    name: { fr: "ChatGPT", en: "ChatGPT" },
    note: {
      fr: "Le temps de l'import, sa mémoire doit être activée : Paramètres → Personnalisation → Mémoire.",
      en: "For the import only, its memory must be turned on: Settings → Personalisation → Memory.",
    },
  },
  {
    name: { fr: "Le Chat (Mistral)", en: "Le Chat (Mistral)" },
    note: { fr: "Utilise ses «\u00a0Mémoires\u00a0» si elles sont activées.", en: "Uses its “Memories” if they're turned on." },
  },
  {
    name: { fr: "Gemini, Perplexity, autres", en: "Gemini, Perplexity, others" },
    note: {
      fr: "Ce qu'ils retiennent de vous varie : demandez-leur, au pire ils partiront des conversations visibles.",
      en: "What they retain about you varies: ask them, at worst they'll work from the visible conversations.",
    },
  },
];
