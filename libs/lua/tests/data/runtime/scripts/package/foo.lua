return {name = "foo", path = package.path}
