import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { WelcomeScreen } from "./WelcomeScreen";

afterEach(() => {
  delete window.__VORLO_OPEN__;
});

describe("WelcomeScreen", () => {
  it.each([
    [false, 1],
    [true, 0],
  ])("busy %s: click and Enter on the cards reach the choice %i time(s) each", (busy, times) => {
    const onLocal = vi.fn();
    const onCloud = vi.fn();
    render(<WelcomeScreen busy={busy} onLocal={onLocal} onCloud={onCloud} />);
    const local = screen.getByRole("button", { name: /Use Vorlo on this computer/ });
    const cloud = screen.getByRole("button", { name: /Sign in to Vorlo Cloud/ });
    expect(local).toHaveAttribute("tabindex", "0");
    expect(local).toHaveAttribute("aria-disabled", String(busy));
    fireEvent.click(local);
    fireEvent.keyDown(cloud, { key: "Enter" });
    expect(onLocal).toHaveBeenCalledTimes(times);
    expect(onCloud).toHaveBeenCalledTimes(times);
  });

  it("opens the sign-up page through the shell", () => {
    const open = vi.fn();
    window.__VORLO_OPEN__ = open;
    render(<WelcomeScreen busy={false} onLocal={() => {}} onCloud={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Create an account" }));
    expect(open).toHaveBeenCalledWith("https://vorlo.app/signin/?signup=1");
  });
});
