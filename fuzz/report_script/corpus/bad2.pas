begin x := 'a
end.