import type { GraphViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function GraphView(_props: GraphViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="graph">
      <div className="app-page" />
    </div>
  );
}
