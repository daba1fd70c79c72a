import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { CloudView } from "./CloudView";

describe("CloudAccount", () => {
  it.each([
    ["pro", "Plan Pro", false, "Open my account on the website", "https://vorlo.app/app/"],
    ["team plus", "Plan Team plus", false, "Open my account on the website", "https://vorlo.app/app/"],
    ["free", "Plan Free", true, "See the plans on the website", "https://vorlo.app/#pricing"],
    ["", "Plan Free", true, "See the plans on the website", "https://vorlo.app/#pricing"],
    [null, "Plan Free", true, "See the plans on the website", "https://vorlo.app/#pricing"],
  ])("plan %o reads %s", async (plan, badge, muted, action, url) => {
    const open = vi.fn();
    window.__VORLO_OPEN__ = open;
    render(<CloudView cloud account={{ username: "alice" }} plan={plan} onSignIn={() => {}} />);
    expect(screen.getByText(badge).classList.contains("k-badge--muted")).toBe(muted);
    await userEvent.click(screen.getByRole("button", { name: action }));
    expect(open).toHaveBeenCalledWith(url);
    delete window.__VORLO_OPEN__;
  });

  it("titles the card Vorlo Cloud without a user name", () => {
    render(<CloudView cloud account={null} plan={null} onSignIn={() => {}} />);
    expect(screen.getByRole("heading", { level: 2, name: "Vorlo Cloud" })).toBeInTheDocument();
  });
});
