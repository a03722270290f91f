.pragma library

// The topmost item at (x, y) of `item` that shows an element and takes presses there (a bare
// grouping that lets presses through does not), or null. Items in `skip` are passed over.
function interfaceItemAt(item, x, y, skip) {
    for (let i = item.children.length - 1; i >= 0; --i) {
        const child = item.children[i]
        if (!child.visible || child === skip)
            continue
        const p = item.mapToItem(child, x, y)
        if (p.x < 0 || p.y < 0 || p.x > child.width || p.y > child.height)
            continue
        const inner = interfaceItemAt(child, p.x, p.y, skip)
        if (inner)
            return inner
        if (child.el !== undefined && (child.blocksInput === undefined || child.blocksInput))
            return child
    }
    return null
}

// Whether `a` is `b` or lies inside it.
function within(a, b) {
    for (let p = a; p; p = p.parent) {
        if (p === b)
            return true
    }
    return false
}
