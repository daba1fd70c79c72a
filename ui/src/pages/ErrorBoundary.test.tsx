import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "./ErrorBoundary";
import { RouteError } from "./RouteError";

let failing = true;
function Flaky() {
  if (failing) throw new Error("drawing failed");
  return <p>drawn</p>;
}

afterEach(() => vi.restoreAllMocks());

describe("route error page", () => {
  it("replaces a page that fails to draw, and draws it again on Réessayer", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorBoundary fallback={(retry) => <RouteError retry={retry} />}>
        <Flaky />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("heading", { name: "Quelque chose s’est mal passé" })).toBeInTheDocument();
    failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    expect(screen.getByText("drawn")).toBeInTheDocument();
  });
});
