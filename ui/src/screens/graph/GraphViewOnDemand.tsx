import { lazy, Suspense } from "react";
import type { GraphViewProps } from "../../frame/viewProps";

const LoadedGraphView = lazy(() => import("./GraphView").then((module) => ({ default: module.GraphView })));

/** The graph view, its code (most of the dashboard's) loaded when the view first opens. */
export function GraphView(props: GraphViewProps) {
  return (
    <Suspense fallback={null}>
      <LoadedGraphView {...props} />
    </Suspense>
  );
}
