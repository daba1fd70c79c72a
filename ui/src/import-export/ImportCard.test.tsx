import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { AppLangProvider } from "../i18n/AppLang";
import { ImportCard } from "./ImportCard";

describe("ImportCard tabs", () => {
  it("controls a tab panel and follow the arrow keys, Home and End", async () => {
    render(
      <AppLangProvider>
        <ImportCard />
      </AppLangProvider>,
    );
    const u = userEvent.setup();
    const [connected, notConnected] = screen.getAllByRole("tab");
    expect(screen.getByRole("tabpanel")).toHaveAttribute("id", connected.getAttribute("aria-controls"));
    expect(screen.getByRole("tabpanel")).toHaveAccessibleName(connected.textContent!);
    expect(notConnected).toHaveAttribute("tabindex", "-1");

    connected.focus();
    for (const [key, selected] of [
      ["{ArrowRight}", notConnected],
      ["{ArrowRight}", connected],
      ["{ArrowLeft}", notConnected],
      ["{Home}", connected],
      ["{End}", notConnected],
    ] as const) {
      await u.keyboard(key);
      expect(selected).toHaveFocus();
      expect(selected).toHaveAttribute("aria-selected", "true");
    }
    expect(screen.getByRole("textbox")).toBeInTheDocument();
  });
});
