// The program of a layer's link check: every object of the layer is linked
// in beside it, so each of their calls must be met by the layer itself or by
// the layers below it. It is built, never run.
int main() { return 0; }
